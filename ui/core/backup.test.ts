import { describe, expect, it } from 'vitest';
import { DataService } from './dataService';
import { TABLE_COLUMNS } from './schema';
import {
  countRows,
  failure,
  invoiceInput,
  item,
  newAccount,
  setUpMigratedServer,
} from '../test/dataCore';
import { BACKUP_MEMBERS } from '../test/backupMembers';
import { checkBackup, readBackup } from './backup';
import { FILE_CHANGED, backupChunks } from './backupText';

const server = setUpMigratedServer();

/** Everything a restore may change, ids included, to compare before and after. */
async function snapshot(repo: DataService) {
  const data = await repo.exportData();
  const items = await countRows(
    server.sql,
    'invoice_items',
    'invoice_id IN (SELECT id FROM invoices WHERE user_id = ?)',
    [repo.userId],
  );
  return { ...data, exported_at: '', itemCount: items };
}

/** Two clients, an invoice with items and payments, a quotation converted to a second invoice. */
async function filledAccount(): Promise<DataService> {
  const repo = await newAccount(server.sql);
  await repo.saveSettings({
    business_name: 'Filled Co',
    next_invoice_no: 7,
    logo: 'data:image/png;base64,AAAA',
  });
  const client = await repo.saveClient({ name: 'Zed Client', email: 'zed@example.com' });
  await repo.saveClient({ name: 'Amy Other' });
  const invoice = await repo.saveInvoice(
    invoiceInput({
      client_id: client.id,
      client_name: 'Zed Client',
      client_email: 'zed@example.com',
      items: [item({ name: 'One' }), item({ name: 'Two', unit_price: 50 })],
    }),
  );
  await repo.addPayment(invoice.id, { amount: 20, date: '2025-03-02', method: 'Cash' });
  await repo.addPayment(invoice.id, {
    amount: 30.5,
    date: '2025-03-03',
    method: 'PayPal',
    is_adjustment: false,
  });
  const quotation = await repo.saveInvoice(
    invoiceInput({ doc_type: 'quotation', client_name: 'Amy Other', client_email: '' }),
  );
  await repo.convertQuotation(quotation.id);
  return repo;
}

/** The server's Sql, with each batch's statement texts recorded and its stated length beside them. */
function recordingSql() {
  const batches: { texts: string[]; length: number }[] = [];
  const sql = new Proxy(server.sql, {
    get(target, key) {
      if (key === 'batch') {
        return async (
          statements: AsyncIterable<{ sql: string }> & { length: number },
          options?: object,
        ) => {
          const list: { sql: string }[] = [];
          for await (const statement of statements) list.push(statement);
          batches.push({ texts: list.map((s) => s.sql), length: statements.length });
          return target.batch(list as never, options as never);
        };
      }
      const value = Reflect.get(target, key);
      return typeof value === 'function' ? value.bind(target) : value;
    },
  });
  return { sql, batches };
}

describe('export', () => {
  it('of a new account holds its settings and nine empty lists', async () => {
    const repo = await newAccount(server.sql);
    const data = await repo.exportData();
    expect(Object.keys(data)).toEqual(BACKUP_MEMBERS);
    expect(data).toMatchObject({
      app: 'invoice-generator',
      version: 2,
      clients: [],
      invoices: [],
      items: [],
      payments: [],
      reminders: [],
    });
    expect([
      data.saved_items,
      data.recurring_schedules,
      data.recurring_items,
      data.recurring_made,
    ]).toEqual([[], [], [], []]);
    expect(data.settings).toEqual(await repo.getSettings());
    expect(data.exported_at).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
  });

  it('writes full rows in table order', async () => {
    const repo = await filledAccount();
    const data = await repo.exportData();
    expect(data.clients.map((c) => c.name)).toEqual(['Amy Other', 'Zed Client']);
    expect([data.invoices.length, data.items.length, data.payments.length]).toEqual([3, 4, 2]);
    expect(Object.keys(data.items[0])).toEqual([
      'id',
      'invoice_id',
      'position',
      'name',
      'description',
      'quantity',
      'unit_price',
      'discount',
      'discount_type',
      'tax_rate',
      'target_url',
      'anchor_text',
      'live_link',
      'unit',
      'vat_category',
      'vat_exemption_reason',
    ]);
    expect(Object.keys(data.payments[0])[0]).toBe('id');
  });
});

describe('export of documents a page at a time', () => {
  it('gives every document row once, in the order one read of them all gives, and every item once', async () => {
    const repo = await newAccount(server.sql);
    for (const [n, date] of [
      '2025-03-02',
      '2025-01-05',
      '2025-03-02',
      '2025-02-01',
      '2025-03-02',
      '2025-01-05',
      '2024-12-31',
    ].entries()) {
      await repo.saveInvoice(
        invoiceInput({
          issue_date: date,
          due_date: '',
          items: [item({ name: `A${n}` }), item({ name: `B${n}` })],
        }),
      );
    }
    // Logos this large leave room for two rows in a page, so the seven take four pages.
    await server.sql.execute('UPDATE invoices SET biz_logo = ? WHERE user_id = ?', [
      'L'.repeat(120_000),
      repo.userId,
    ]);
    const whole = await server.sql.select('SELECT * FROM invoices WHERE user_id = ?', [
      repo.userId,
    ]);
    const { invoices: exported, items } = await repo.exportData();
    expect(exported.map((d) => d.id)).toEqual(whole.map((d) => d.id));
    expect(exported).toEqual(whole);
    const allItems = await server.sql.select<{ id: string }>(
      'SELECT * FROM invoice_items WHERE invoice_id IN (SELECT id FROM invoices WHERE user_id = ?)',
      [repo.userId],
    );
    const byId = (a: { id: string }, b: { id: string }) => a.id.localeCompare(b.id);
    expect(items.length).toBe(14);
    expect([...items].sort(byId)).toEqual([...allItems].sort(byId));
  });
});

describe('restore', () => {
  it('restores a picked file, its rows read again from it, as it restores the parsed file', async () => {
    const source = await filledAccount();
    const chunks = await backupChunks(await source.exportData(), true);
    const fromBytes = async (spoil?: (text: string) => string) => {
      const text = chunks.join('');
      return readBackup(new Blob([spoil ? spoil(text) : text]), 64);
    };
    const held = await newAccount(server.sql);
    const parsed = await newAccount(server.sql);
    const before = await snapshot(held);
    // A value the database cannot keep is found in the held rows before anything is sent.
    const spoilt = await fromBytes((text) => text.replace('"amount": 30.5', '"amount": 1e307'));
    const { sql, batches } = recordingSql();
    const refusal = await failure(() => new DataService(sql, held.userId).importData(spoilt));
    expect(refusal.message).toMatch(/payment \d holds a number too large to use/);
    expect(batches).toEqual([]);
    expect(await snapshot(held)).toEqual(before);
    const file = await fromBytes();
    expect(checkBackup(file)).toMatchObject({ clients: 2, invoices: 3, payments: 2 });
    expect(await held.importData(file)).toEqual({ clients: 2, invoices: 3, payments: 2 });
    await parsed.importData(JSON.parse(chunks.join('')));
    // Fresh ids on both sides: compare what the rows say apart from them.
    const shown = async (repo: DataService) => {
      const data = await repo.exportData();
      return {
        clients: data.clients.map((c) => c.name).sort(),
        invoices: data.invoices.map((d) => [d.number, d.grand_total, d.amount_paid]),
        items: data.items.map((i) => i.name).sort(),
        payments: data.payments.map((p) => p.amount).sort(),
        settings: data.settings.business_name,
      };
    };
    expect(await shown(held)).toEqual(await shown(parsed));
    expect((await shown(held)).items.length).toBe(4);
  });

  it('undoes a restore in parts when the file is not the one checked any more', async () => {
    const source = await filledAccount();
    const text = (await backupChunks(await source.exportData(), true)).join('');
    const bytes = new TextEncoder().encode(text);
    const paymentsAt = new TextEncoder().encode(text.slice(0, text.indexOf('"payments"'))).length;
    // Read as checked, then read again differently once the restore reaches the payments.
    const file = (later: Uint8Array | null) => {
      let checked = false;
      return {
        size: bytes.length,
        slice(start: number, end: number) {
          const asChecked = !checked || start < paymentsAt;
          // The first read to the end of the file is the check's last.
          if (end >= bytes.length) checked = true;
          if (asChecked) return new Blob([bytes]).slice(start, end);
          if (later === null)
            return { arrayBuffer: () => Promise.reject(new DOMException('', 'NotReadableError')) };
          return new Blob([new Uint8Array(later)]).slice(start, end);
        },
      } as unknown as Blob;
    };
    const listInAmount = new TextEncoder().encode(text.replace('"amount": 30.5', '"amount":[3.5]'));
    expect(listInAmount.length).toBe(bytes.length);
    for (const [later, message] of [
      [null, FILE_CHANGED],
      [listInAmount, /^This backup cannot be restored: payment 2 holds a list or group/],
    ] as const) {
      const target = await filledAccount();
      const before = await snapshot(target);
      const { sql, modes } = server.partedSql(300);
      const doc = await readBackup(file(later), 200);
      expect(checkBackup(doc)).toMatchObject({ clients: 2, invoices: 3, payments: 2 });
      const refusal = await failure(() => new DataService(sql, target.userId).importData(doc));
      expect(refusal.message).toMatch(message);
      // Parts had gone and the deletions with them: the rollback put everything back.
      expect(modes.filter((mode) => mode === 'batch').length).toBeGreaterThan(2);
      expect(modes.at(-1)).toBe('rollback');
      expect(await snapshot(target)).toEqual(before);
    }
  });

  it('round-trips with every id new and every link intact', async () => {
    const repo = await filledAccount();
    const before = await repo.exportData();
    const file = JSON.parse(JSON.stringify(before));
    await repo.saveSettings({ business_name: 'Changed Since' });
    expect(await repo.importData(file)).toEqual({ clients: 2, invoices: 3, payments: 2 });
    const after = await repo.exportData();

    const oldIds = new Set(
      [...before.clients, ...before.invoices, ...before.items, ...before.payments].map((r) => r.id),
    );
    for (const row of [...after.clients, ...after.invoices, ...after.items, ...after.payments]) {
      expect(oldIds.has(row.id)).toBe(false);
    }
    expect(after.settings).toEqual(before.settings);

    const strip = (rows: object[], keys: string[]) =>
      rows.map((r) => Object.fromEntries(Object.entries(r).filter(([k]) => !keys.includes(k))));
    const byNumber = <T extends { number: string }>(rows: T[]) =>
      [...rows].sort((a, b) => a.number.localeCompare(b.number));
    const links = ['id', 'client_id', 'converted_to', 'invoice_id'];
    expect(strip(byNumber(after.invoices), links)).toEqual(strip(byNumber(before.invoices), links));
    expect(strip(after.clients, ['id'])).toEqual(strip(before.clients, ['id']));
    expect(after.items.length).toBe(before.items.length);
    expect(strip(after.payments, ['id', 'invoice_id'])).toEqual(
      strip(before.payments, ['id', 'invoice_id']),
    );

    // Every link names the restored row that the old link named.
    const clientName = new Map(after.clients.map((c) => [c.id, c.name]));
    const docNumber = new Map(after.invoices.map((d) => [d.id, d.number]));
    const oldClientName = new Map(before.clients.map((c) => [c.id, c.name]));
    const oldDocNumber = new Map(before.invoices.map((d) => [d.id, d.number]));
    const pairs = (
      rows: typeof before.invoices,
      names: Map<string, string>,
      numbers: Map<string, string>,
    ) =>
      rows
        .map((d) => [
          d.number,
          names.get(d.client_id ?? ''),
          numbers.get(d.converted_to ?? '') ?? null,
        ])
        .sort();
    expect(pairs(after.invoices, clientName, docNumber)).toEqual(
      pairs(before.invoices, oldClientName, oldDocNumber),
    );
    expect(after.items.map((i) => [docNumber.get(i.invoice_id), i.name]).sort()).toEqual(
      before.items.map((i) => [oldDocNumber.get(i.invoice_id), i.name]).sort(),
    );
    expect(after.payments.map((p) => docNumber.get(p.invoice_id)).sort()).toEqual(
      before.payments.map((p) => oldDocNumber.get(p.invoice_id)).sort(),
    );
    const invoice = after.invoices.find((d) => d.amount_paid === 50.5);
    expect((await repo.getInvoice(invoice?.id as string))?.payments.length).toBe(2);
  });

  const refused: [string, (file: Record<string, unknown>) => unknown][] = [
    ['nothing', () => null],
    ['a list', () => []],
    ['another app', (f) => ({ ...f, app: 'invoice-generator2' })],
    ['no clients', (f) => ({ ...f, clients: undefined })],
    ['invoices that are not a list', (f) => ({ ...f, invoices: {} })],
    ['items that are not a list', (f) => ({ ...f, items: 'none' })],
    ['payments that are null', (f) => ({ ...f, payments: null })],
    [
      'a client that is not an object',
      (f) => ({ ...f, clients: [...(f.clients as unknown[]), 'x'] }),
    ],
    ['settings that are not an object', (f) => ({ ...f, settings: 'x' })],
    ['no settings', (f) => ({ ...f, settings: undefined })],
    ['settings that are null', (f) => ({ ...f, settings: null })],
  ];

  it.each(refused)('refuses %s and changes nothing', async (_what, make) => {
    const repo = await filledAccount();
    const before = await snapshot(repo);
    const file = JSON.parse(JSON.stringify(await repo.exportData()));
    expect(await failure(() => repo.importData(make(file)))).toEqual({
      message: 'This file is not an Invoice Generator backup.',
      field: undefined,
    });
    expect(await snapshot(repo)).toEqual(before);
  });

  const deep = () => JSON.parse(`${'['.repeat(100000)}${']'.repeat(100000)}`) as unknown;
  // A hand-edited file can hold anything anywhere.
  // eslint-disable-next-line @typescript-eslint/no-explicit-any
  const unusable: [string, (file: Record<string, any>) => void, RegExp][] = [
    [
      'an amount of 1e307',
      (f) => (f.invoices[1].grand_total = 1e307),
      /document 2 holds a number too large to use \("grand_total": 1e\+307\)/,
    ],
    [
      'an amount written as "1e309"',
      (f) => (f.payments[0].amount = '1e309'),
      /payment 1 holds a number too large to use \("amount": 1e309\)/,
    ],
    [
      'a price that read as infinity',
      (f) => (f.items[0].unit_price = JSON.parse('1e999')),
      /item 1 holds a number too large to use \("unit_price": Infinity\)/,
    ],
    [
      'a position of " -1e400 "',
      (f) => (f.items[3].position = ' -1e400 '),
      /item 4 holds a number too large .*"position": -1e400/,
    ],
    [
      'a name nested 100,000 deep',
      (f) => (f.clients[0].name = deep()),
      /client 1 holds a list or group where "name" should be text or a number/,
    ],
    [
      'an id nested 100,000 deep',
      (f) => (f.invoices[0].client_id = deep()),
      /document 1 holds a list or group where "client_id"/,
    ],
    [
      'a settings value nested 100,000 deep',
      (f) => (f.settings.logo = deep()),
      /its settings hold a list or group where "logo"/,
    ],
  ];

  it.each(unusable)('refuses %s in words and changes nothing', async (_what, spoil, message) => {
    const repo = await filledAccount();
    const before = await snapshot(repo);
    const file = JSON.parse(JSON.stringify(await repo.exportData()));
    spoil(file);
    // Refused before the batch begins: nothing is sent only to be rolled back.
    const { sql, batches } = recordingSql();
    const refusal = await failure(() => new DataService(sql, repo.userId).importData(file));
    expect(batches).toEqual([]);
    expect(refusal.message).toMatch(/^This backup cannot be restored: /);
    expect(refusal.message).toMatch(message);
    expect(refusal.message).toMatch(/Nothing was changed\.$/);
    expect(await snapshot(repo)).toEqual(before);
  });

  it('restores amounts the screens can show as they stand, never clamped', async () => {
    const repo = await filledAccount();
    const file = JSON.parse(JSON.stringify(await repo.exportData()));
    file.invoices[0].grand_total = 9.99e99;
    file.payments[0].amount = '-123456789012345.67';
    await repo.importData(file);
    const restored = await repo.exportData();
    expect(restored.invoices.map((d) => d.grand_total)).toContain(9.99e99);
    expect(restored.payments.map((p) => p.amount)).toContain(-123456789012345.67);
  });

  it('refuses settings that fail their check and changes nothing', async () => {
    const repo = await filledAccount();
    const before = await snapshot(repo);
    const file = JSON.parse(JSON.stringify(await repo.exportData()));
    file.settings.default_currency = 'XYZ';
    file.clients = [];
    expect(await failure(() => repo.importData(file))).toEqual({
      message: 'Unknown currency.',
      field: undefined,
    });
    expect(await snapshot(repo)).toEqual(before);
  });

  it('leaves the previous data complete when the database refuses the last row', async () => {
    const repo = await filledAccount();
    const before = await snapshot(repo);
    const file = JSON.parse(JSON.stringify(await repo.exportData()));
    file.settings.business_name = 'From the file';
    file.payments.push({ ...file.payments[0], invoice_id: 'names-no-document' });
    await expect(repo.importData(file)).rejects.toThrow(/FOREIGN KEY/i);
    expect(await snapshot(repo)).toEqual(before);
    expect(await countRows(server.sql, 'payments', 'user_id = ?', [repo.userId])).toBe(2);
  });

  it('accepts any version, missing items and payments, and ignores members that are not columns', async () => {
    const repo = await newAccount(server.sql);
    const file = {
      app: 'invoice-generator',
      version: 2,
      settings: {},
      clients: [
        {
          id: 'c1',
          name: 'Extra Key',
          created_at: 't',
          updated_at: 't',
          'name) VALUES (1); DROP TABLE users; --': 'x',
          colour: 'red',
        },
        { id: '', name: 'No Id', created_at: 't', updated_at: 't' },
      ],
      invoices: [
        {
          id: 'd1',
          client_id: 'c1',
          number: 'Q-1',
          doc_type: 'quotation',
          issue_date: '2025-01-01',
          currency: 'USD',
          converted_to: 'gone',
          grand_total: 12.5,
          created_at: 't',
          updated_at: 't',
          surplus: true,
        },
      ],
    };
    expect(await repo.importData(file)).toEqual({ clients: 2, invoices: 1, payments: 0 });
    const [client, noId] = await repo.listClients();
    // A row that came without an id still gets one of its own, so it can be opened and deleted.
    expect(noId).toMatchObject({ name: 'No Id', id: expect.stringMatching(/^[0-9a-f-]{36}$/) });
    expect(client).toMatchObject({ name: 'Extra Key', email: '', user_id: repo.userId });
    expect(client.id).not.toBe('c1');
    const [row] = await repo.listInvoices();
    expect(row).toMatchObject({
      client_id: client.id,
      number: 'Q-1',
      grand_total: 12.5,
      state: 'Sent',
      amount_paid: 0,
    });
    // The link gets a fresh id like every other, so it names nothing and counts as unconverted.
    expect(row.converted_to).not.toBe('gone');
    expect(await repo.getInvoice(row.converted_to as string)).toBeNull();
    expect(await countRows(server.sql, 'users')).toBeGreaterThan(0);
  });

  it('writes every row of a table with one statement text, whichever members each row has', async () => {
    const repo = await filledAccount();
    const file = JSON.parse(JSON.stringify(await repo.exportData()));
    // Rows as an older or hand-made file gives them: members missing here and there.
    delete file.clients[0].email;
    delete file.invoices[1].credit_of;
    delete file.invoices[2].state;
    delete file.items[0].vat_category;
    delete file.payments[1].is_refund;
    // A later member too, whose statements come after the rows'.
    const stamp = '2025-01-01T00:00:00.000Z';
    file.saved_items = [{ name: 'Kept item', created_at: stamp, updated_at: stamp }];
    const { sql, batches } = recordingSql();
    await new DataService(sql, repo.userId).importData(file);
    // The progress counts against the stated length: it must be every statement made.
    expect(batches.map((b) => b.length)).toEqual(batches.map((b) => b.texts.length));
    const sent = batches.flatMap((b) => b.texts);
    const inserts = [...new Set(sent.filter((text) => text.startsWith('INSERT')))];
    expect(inserts.map((text) => text.split(' (')[0])).toEqual([
      'INSERT INTO clients',
      'INSERT INTO invoices',
      'INSERT INTO invoice_items',
      'INSERT INTO payments',
      'INSERT INTO saved_items',
    ]);
    for (const text of inserts) {
      const table = text.split(' ')[2] as keyof typeof TABLE_COLUMNS;
      expect(text).toContain(`(${TABLE_COLUMNS[table].join(', ')})`);
    }
    const restored = await repo.exportData();
    expect(restored.clients.map((c) => c.email).sort()).toEqual(['', 'zed@example.com']);
    expect(restored.invoices.map((d) => d.state)).toContain('Sent');
  });

  it("restores another account's file as this account's rows and leaves that account alone", async () => {
    const source = await filledAccount();
    const target = await newAccount(server.sql);
    const sourceBefore = await snapshot(source);
    await target.importData(JSON.parse(JSON.stringify(await source.exportData())));
    expect(await snapshot(source)).toEqual(sourceBefore);
    const restored = await target.exportData();
    expect(restored.settings.user_id).toBe(target.userId);
    expect(restored.settings.business_name).toBe('Filled Co');
    expect([
      restored.clients.length,
      restored.invoices.length,
      restored.items.length,
      restored.payments.length,
    ]).toEqual([2, 3, 4, 2]);
    for (const row of [...restored.clients, ...restored.invoices, ...restored.payments])
      expect(row.user_id).toBe(target.userId);
  });
});
