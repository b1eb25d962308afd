import { beforeEach, describe, expect, it } from 'vitest';
import { createDesktopPlatform, type DesktopPlatformOptions } from './desktop';
import type { HostInternals, Platform } from './types';
import { madeStatements } from '../test/madeStatements';

const DB = 'sqlite:invoice-generator.db';

interface Call {
  command: string;
  args: unknown;
  options?: { headers?: Record<string, string> };
}

type Reply = (args: unknown) => unknown;

/** Stands in for the host's channel: records every command and answers from a table. */
class FakeHost implements HostInternals {
  calls: Call[] = [];
  replies: Record<string, Reply> = {
    'plugin:sql|load': (a) => (a as { db: string }).db,
    'plugin:sql|execute': () => [0, 0],
    'plugin:sql|select': () => [],
    'plugin:sql|batch': () => null,
    'plugin:path|resolve_directory': () => '/home/u/.local/share/com.tarvelo.invoicegenerator',
    'plugin:path|join': (a) => (a as { paths: string[] }).paths.join('/'),
  };

  async invoke(command: string, args?: unknown, options?: { headers?: Record<string, string> }) {
    this.calls.push(options === undefined ? { command, args } : { command, args, options });
    const reply = this.replies[command];
    return reply ? reply(args) : null;
  }

  commands(): string[] {
    return this.calls.map((c) => c.command);
  }
}

/** A platform started on a fresh fake host, with the start-up's own calls forgotten. */
async function started(
  options?: DesktopPlatformOptions,
  prepare?: (host: FakeHost) => void,
): Promise<{ host: FakeHost; platform: Platform }> {
  const host = new FakeHost();
  prepare?.(host);
  const platform = await createDesktopPlatform(host, options);
  host.calls = [];
  return { host, platform };
}

/** The host rejects with a plain string; the adapter must pass it on as it is. */
const failWith =
  (text: string): Reply =>
  () => {
    throw text;
  };

const decodeHeaders = (call: Call) => {
  const h = call.options?.headers ?? {};
  return {
    path: h.path === undefined ? undefined : decodeURIComponent(h.path),
    options: h.options,
  };
};

describe('creation', () => {
  it('loads the database, then switches to WAL and NORMAL synchronous', async () => {
    const host = new FakeHost();
    const platform = await createDesktopPlatform(host);
    expect(platform.kind).toBe('desktop');
    expect(host.calls).toEqual([
      { command: 'plugin:sql|load', args: { db: DB } },
      {
        command: 'plugin:sql|execute',
        args: { db: DB, query: 'PRAGMA journal_mode = WAL', values: [] },
      },
      {
        command: 'plugin:sql|execute',
        args: { db: DB, query: 'PRAGMA synchronous = NORMAL', values: [] },
      },
    ]);
  });

  it('rejects with the host text when the database cannot be opened', async () => {
    const host = new FakeHost();
    host.replies['plugin:sql|load'] = failWith(
      'error returned from database: (code: 14) unable to open database file',
    );
    await expect(createDesktopPlatform(host)).rejects.toBe(
      'error returned from database: (code: 14) unable to open database file',
    );
    expect(host.commands()).toEqual(['plugin:sql|load']);
  });
});

describe('sql', () => {
  let host: FakeHost;
  let platform: Platform;
  beforeEach(async () => {
    ({ host, platform } = await started());
  });

  it('sends execute and select with db, query and values', async () => {
    host.replies['plugin:sql|select'] = () => [
      { id: 'a', n: 1 },
      { id: 'b', n: null },
    ];
    await expect(
      platform.sql.execute('DELETE FROM clients WHERE id = ?', ['x']),
    ).resolves.toBeUndefined();
    await expect(platform.sql.select('SELECT id, n FROM t WHERE n > ?', [0.5])).resolves.toEqual([
      { id: 'a', n: 1 },
      { id: 'b', n: null },
    ]);
    expect(host.calls).toEqual([
      {
        command: 'plugin:sql|execute',
        args: { db: DB, query: 'DELETE FROM clients WHERE id = ?', values: ['x'] },
      },
      {
        command: 'plugin:sql|select',
        args: { db: DB, query: 'SELECT id, n FROM t WHERE n > ?', values: [0.5] },
      },
    ]);
  });

  it('sends an absent or null parameter list as an empty array', async () => {
    await platform.sql.execute('SELECT 1');
    await platform.sql.select('SELECT 2', null as unknown as undefined);
    expect(host.calls.map((c) => (c.args as { values: unknown }).values)).toEqual([[], []]);
  });

  it('sends a batch as one command with query/values objects', async () => {
    await platform.sql.batch([
      { sql: 'DELETE FROM invoice_items WHERE invoice_id = ?', params: ['d1'] },
      { sql: 'DELETE FROM invoices WHERE id = ?', params: ['d1'] },
      { sql: 'VACUUM' },
    ]);
    expect(host.calls).toEqual([
      {
        command: 'plugin:sql|batch',
        args: {
          db: DB,
          statements: [
            { query: 'DELETE FROM invoice_items WHERE invoice_id = ?', values: ['d1'] },
            { query: 'DELETE FROM invoices WHERE id = ?', values: ['d1'] },
            { query: 'VACUUM', values: [] },
          ],
        },
      },
    ]);
  });

  it('sends lone surrogates as U+FFFD, which the host can read', async () => {
    await platform.sql.execute('INSERT INTO t VALUES (?)', ['cut \ud83d']);
    await platform.sql.batch([{ sql: 'INSERT INTO t VALUES (?)', params: ['\udc00 end'] }]);
    expect(host.calls.map((c) => c.args)).toEqual([
      { db: DB, query: 'INSERT INTO t VALUES (?)', values: ['cut \ufffd'] },
      { db: DB, statements: [{ query: 'INSERT INTO t VALUES (?)', values: ['\ufffd end'] }] },
    ]);
  });

  it.each(['plugin:sql|execute', 'plugin:sql|select', 'plugin:sql|batch'])(
    '%s passes the host error through unchanged',
    async (command) => {
      const text =
        'error returned from database: (code: 2067) UNIQUE constraint failed: invoices.user_id, invoices.number';
      host.replies[command] = failWith(text);
      const run =
        command === 'plugin:sql|execute'
          ? platform.sql.execute('X')
          : command === 'plugin:sql|select'
            ? platform.sql.select('X')
            : platform.sql.batch([{ sql: 'X' }]);
      await expect(run).rejects.toBe(text);
    },
  );
});

describe('a batch larger than one message', () => {
  const inserts = (values: (string | null)[]) =>
    values.map((v) => ({ sql: 'INSERT INTO t VALUES (?)', params: [v] }));
  const forty = [...Array(40).keys()].map((n) => `row ${n}`);
  let host: FakeHost;
  let platform: Platform;
  beforeEach(async () => {
    ({ host, platform } = await started({ partChars: 200 }, (fake) => {
      fake.replies['plugin:sql|begin'] = () => 'tx1';
    }));
  });

  it('goes in parts inside one held transaction, every statement once and in order', async () => {
    const progress: number[] = [];
    await platform.sql.batch(inserts(forty), { onProgress: (sent) => progress.push(sent) });
    const commands = host.commands();
    expect(commands[0]).toBe('plugin:sql|begin');
    expect(commands.at(-1)).toBe('plugin:sql|commit');
    const parts = host.calls.slice(1, -1);
    expect(parts.length).toBeGreaterThan(3);
    for (const part of parts) {
      expect(part.command).toBe('plugin:sql|batch');
      expect(part.args).toMatchObject({ db: DB, transaction: 'tx1' });
      expect(JSON.stringify(part.args).length).toBeLessThan(400);
    }
    const sent = parts.flatMap((p) =>
      (p.args as { statements: { values: string[] }[] }).statements.map((s) => s.values[0]),
    );
    expect(sent).toEqual(forty);
    expect(progress.at(-1)).toBe(40);
    expect(progress).toEqual([...progress].sort((a, b) => a - b));
  });

  it("makes a sequence's statements only as its parts go, never the whole batch ahead", async () => {
    const { sequence, made } = madeStatements(inserts(forty));
    const madeAtParts: number[] = [];
    host.replies['plugin:sql|batch'] = () => {
      madeAtParts.push(made());
      return null;
    };
    await platform.sql.batch(sequence);
    expect(madeAtParts.length).toBeGreaterThan(3);
    expect(madeAtParts[0]).toBeLessThan(20);
    expect(madeAtParts.at(-1)).toBe(40);
    expect(host.commands().at(-1)).toBe('plugin:sql|commit');
  });

  it('rolls back and rejects with the host text when a part is refused', async () => {
    const text = 'error returned from database: (code: 1299) NOT NULL constraint failed: t.v';
    let parts = 0;
    host.replies['plugin:sql|batch'] = () => {
      if (++parts === 3) throw text;
      return null;
    };
    await expect(platform.sql.batch(inserts(forty))).rejects.toBe(text);
    expect(host.commands().at(-1)).toBe('plugin:sql|rollback');
    expect(host.calls.at(-1)?.args).toEqual({ db: DB, transaction: 'tx1' });
    expect(host.commands()).not.toContain('plugin:sql|commit');
  });
});

describe('files and links', () => {
  let host: FakeHost;
  let platform: Platform;
  beforeEach(async () => {
    ({ host, platform } = await started());
  });

  const backup = { name: 'Backup', extensions: ['json'] };
  const pdf = { name: 'PDF', extensions: ['pdf'] };

  it('saves text as UTF-8 to the chosen path, with no write options', async () => {
    const chosen = '/home/u/My Documents/Sicherung ü/invoice-backup-2025-03-05.json';
    host.replies['plugin:dialog|save'] = () => chosen;
    const text = '{"note":"café €"}';
    await expect(platform.saveFile('invoice-backup-2025-03-05.json', text, backup)).resolves.toBe(
      chosen,
    );

    expect(host.commands()).toEqual(['plugin:dialog|save', 'plugin:fs|write_text_file']);
    expect(host.calls[0].args).toEqual({
      options: {
        defaultPath: 'invoice-backup-2025-03-05.json',
        filters: [{ name: 'Backup', extensions: ['json'] }],
      },
    });
    const write = host.calls[1];
    // UTF-8 without a byte-order mark, compared with Node's own encoder.
    expect(Array.from(write.args as Uint8Array)).toEqual(Array.from(Buffer.from(text, 'utf8')));
    expect(decodeHeaders(write)).toEqual({ path: chosen, options: undefined });
    expect(Object.keys(write.options!.headers!)).toEqual(['path']);
  });

  it('writes a byte array unchanged with write_file', async () => {
    host.replies['plugin:dialog|save'] = () => '/tmp/INV-0001.pdf';
    const bytes = new Uint8Array([0x25, 0x50, 0x44, 0x46, 0x00, 0xff, 0xc3, 0x28]);
    await expect(platform.saveFile('INV-0001.pdf', bytes, pdf)).resolves.toBe('/tmp/INV-0001.pdf');
    const write = host.calls[1];
    expect(write.command).toBe('plugin:fs|write_file');
    expect(Array.from(write.args as Uint8Array)).toEqual(Array.from(bytes));
    expect(decodeHeaders(write)).toEqual({ path: '/tmp/INV-0001.pdf', options: undefined });
  });

  it.each([null, ''])('a cancelled dialog (%j) yields null and writes nothing', async (answer) => {
    host.replies['plugin:dialog|save'] = () => answer;
    await expect(
      platform.saveFile('x.csv', 'a,b', { name: 'CSV', extensions: ['csv'] }),
    ).resolves.toBeNull();
    expect(host.commands()).toEqual(['plugin:dialog|save']);
  });

  it('rejects with the host text when the write fails', async () => {
    host.replies['plugin:dialog|save'] = () => '/x/y.pdf';
    host.replies['plugin:fs|write_file'] = failWith('forbidden path: /x/y.pdf');
    await expect(platform.saveFile('y.pdf', new Uint8Array([1]), pdf)).rejects.toBe(
      'forbidden path: /x/y.pdf',
    );
  });

  it('opens links through the opener with no program choice', async () => {
    await platform.openUrl('mailto:a@b.co?subject=Invoice%20INV-1');
    expect(host.calls).toEqual([
      { command: 'plugin:opener|open_url', args: { url: 'mailto:a@b.co?subject=Invoice%20INV-1' } },
    ]);
  });

  it('writes the automatic backup into the backups folder and returns its full path', async () => {
    const name = 'backup-ana@example.com-2025-03-05.json';
    const result = await platform.writeAutoBackup(name, '{"v":1}');
    expect(result).toBe(`/home/u/.local/share/com.tarvelo.invoicegenerator/backups/${name}`);
    expect(host.commands()).toEqual([
      'plugin:fs|mkdir',
      'plugin:fs|write_text_file',
      'plugin:path|resolve_directory',
      'plugin:path|join',
    ]);
    expect(host.calls[0].args).toEqual({
      path: 'backups',
      options: { baseDir: 14, recursive: true },
    });
    const write = host.calls[1];
    expect(new TextDecoder().decode(write.args as Uint8Array)).toBe('{"v":1}');
    expect(decodeHeaders(write).path).toBe(`backups/${name}`);
    expect(JSON.parse(write.options!.headers!.options)).toEqual({ baseDir: 14 });
    expect(host.calls[2].args).toEqual({ directory: 14 });
    expect(host.calls[3].args).toEqual({
      paths: ['/home/u/.local/share/com.tarvelo.invoicegenerator', 'backups', name],
    });
  });

  it('keeps a backup name with separators inside the backups folder', async () => {
    const result = await platform.writeAutoBackup('backup-../../x@y.z-2025-03-05.json', '{}');
    expect(decodeHeaders(host.calls[1]).path).toBe('backups/backup-.._.._x@y.z-2025-03-05.json');
    expect(result).toBe(
      '/home/u/.local/share/com.tarvelo.invoicegenerator/backups/backup-.._.._x@y.z-2025-03-05.json',
    );
  });

  it.each([
    'plugin:fs|mkdir',
    'plugin:fs|write_text_file',
    'plugin:path|resolve_directory',
    'plugin:path|join',
  ])('a failing %s rejects the backup with its text and stops there', async (command) => {
    host.replies[command] = failWith(`failed: ${command}`);
    await expect(platform.writeAutoBackup('b.json', '{}')).rejects.toBe(`failed: ${command}`);
    expect(host.commands().at(-1)).toBe(command);
  });
});
