import { describe, expect, it } from 'vitest';
import { DataService } from './dataService';
import { newId } from './text';
import { nowIso } from './dates';
import { failure, invoiceInput, newAccount, setUpMigratedServer } from '../test/dataCore';

const server = setUpMigratedServer();

describe('settings', () => {
  it('are created with every default when the row is missing', async () => {
    const id = newId();
    await server.sql.execute(
      'INSERT INTO users (id, email, name, password_hash, recovery_hash, created_at) VALUES (?, ?, ?, ?, ?, ?)',
      [id, `${id}@example.com`, 'No Row', 'x', 'x', nowIso()],
    );
    const settings = await new DataService(server.sql, id).getSettings();
    expect(settings).toMatchObject({
      user_id: id,
      business_name: '',
      default_currency: 'USD',
      invoice_prefix: 'INV-',
      quote_prefix: 'QT-',
      next_invoice_no: 1,
      next_quote_no: 1,
      default_due_days: 7,
      tax_label: 'Tax',
      template: 'classic',
      payment_terms: 'Payment is due within 7 days of the invoice date.',
      guest_post_fields: 0,
      last_backup_at: '',
    });
  });

  it('change only the accepted keys the record holds', async () => {
    const repo = await newAccount(server.sql);
    const before = await repo.getSettings();
    const record = {
      business_name: '  Kept as typed ',
      user_id: 'someone-else',
      password_hash: 'x',
      colour: 'red',
    };
    const after = await repo.saveSettings(record);
    expect(after).toEqual({ ...before, business_name: '  Kept as typed ' });
    expect(await repo.saveSettings({})).toEqual(after);
    expect(Object.keys(after)[0]).toBe('user_id');
  });

  it('store the e-invoice details in their compact form, and empty ones as empty', async () => {
    const repo = await newAccount(server.sql);
    const saved = await repo.saveSettings({
      iban: 'de89 3704 0044 0532 0130 00',
      bic: 'deutdeff',
      vat_id: 'de 123 456 789',
      country: 'de',
      street: ' Am Markt 1 ',
      einvoice_in_pdf: true,
      einvoice_syntax: 'ubl',
    });
    expect(saved).toMatchObject({
      iban: 'DE89370400440532013000',
      bic: 'DEUTDEFF',
      vat_id: 'DE123456789',
      country: 'DE',
      street: 'Am Markt 1',
      einvoice_in_pdf: 1,
      einvoice_syntax: 'ubl',
    });
    const cleared = await repo.saveSettings({ iban: '', vat_id: ' ', einvoice_in_pdf: 0 });
    expect([cleared.iban, cleared.vat_id, cleared.bic, cleared.einvoice_in_pdf]).toEqual([
      '',
      '',
      'DEUTDEFF',
      0,
    ]);
  });

  it('store empty values and one-key records as given', async () => {
    const repo = await newAccount(server.sql);
    await repo.saveSettings({ invoice_prefix: '', guest_post_fields: 1 });
    const row = await repo.getSettings();
    expect([row.invoice_prefix, row.guest_post_fields, row.quote_prefix]).toEqual(['', 1, 'QT-']);
  });

  const checks: [string, Record<string, unknown>, string | null, string | undefined][] = [
    ['empty business e-mail', { email: '' }, null, undefined],
    [
      'e-mail without a dot after the at sign',
      { email: 'me@host' },
      'Business email is not valid.',
      'email',
    ],
    ['unknown currency', { default_currency: 'usd' }, 'Unknown currency.', undefined],
    ['tax rate 100', { default_tax_rate: 100 }, null, undefined],
    [
      'tax rate 100.5',
      { default_tax_rate: 100.5 },
      'Tax rate must be between 0 and 100.',
      'default_tax_rate',
    ],
    [
      'tax rate -1',
      { default_tax_rate: -1 },
      'Tax rate must be between 0 and 100.',
      'default_tax_rate',
    ],
    ['tax rate as text', { default_tax_rate: ' 12.5 ' }, null, undefined],
    [
      'tax rate not a number',
      { default_tax_rate: '12%' },
      'Tax rate must be between 0 and 100.',
      'default_tax_rate',
    ],
    [
      'invoice counter 0',
      { next_invoice_no: 0 },
      'Please enter a whole number.',
      'next_invoice_no',
    ],
    [
      'invoice counter 2.5',
      { next_invoice_no: 2.5 },
      'Please enter a whole number.',
      'next_invoice_no',
    ],
    ['invoice counter as text', { next_invoice_no: '42' }, null, undefined],
    ['quote counter empty', { next_quote_no: '' }, 'Please enter a whole number.', 'next_quote_no'],
    ['due days 0', { default_due_days: 0 }, null, undefined],
    ['due days -1', { default_due_days: -1 }, 'Please enter a whole number.', 'default_due_days'],
    ['logo of 1500000 characters', { logo: 'x'.repeat(1500000) }, null, undefined],
    [
      'logo of 1500001 characters',
      { logo: 'x'.repeat(1500001) },
      'Logo is too large. Please use an image under 1 MB.',
      undefined,
    ],
    // The first failing check wins, in the fixed order of the checks.
    [
      'bad e-mail and bad currency',
      { default_currency: 'XYZ', email: 'no' },
      'Business email is not valid.',
      'email',
    ],
    [
      'bad counters both',
      { next_quote_no: 0, next_invoice_no: 0 },
      'Please enter a whole number.',
      'next_invoice_no',
    ],
    [
      'bad logo and bad due days',
      { logo: 'x'.repeat(1500001), default_due_days: 'a' },
      'Please enter a whole number.',
      'default_due_days',
    ],
    [
      'a bank account',
      { iban: 'DE89 3704 0044 0532 0130 00', bic: 'DEUTDEFF', account_name: 'Studio' },
      null,
      undefined,
    ],
    [
      'a mistyped IBAN',
      { iban: 'DE89 3704 0044 0532 0130 10' },
      'IBAN is not valid. Please check it for a typing error.',
      'iban',
    ],
    [
      'a BIC of 9',
      { bic: 'DEUTDEFF5' },
      'BIC must have 8 or 11 letters and digits, such as DEUTDEFF.',
      'bic',
    ],
    ['a country name', { country: 'Germany' }, 'Please choose a country from the list.', 'country'],
    [
      'a VAT number without country',
      { vat_id: '123456789' },
      "Business VAT number must start with its country's two letters, such as DE123456789.",
      'vat_id',
    ],
    [
      'a bad electronic address',
      { electronic_address: 'x' },
      'Business electronic address is not a valid e-mail address.',
      'electronic_address',
    ],
    [
      'an unknown e-invoice format',
      { einvoice_syntax: 'pdf' },
      'Unknown e-invoice format.',
      'einvoice_syntax',
    ],
  ];

  it.each(checks)('%s', async (_what, record, message, field) => {
    const repo = await newAccount(server.sql);
    const before = await repo.getSettings();
    if (message === null) {
      const after = await repo.saveSettings({ business_name: 'Changed', ...record });
      expect(after.business_name).toBe('Changed');
      return;
    }
    expect(await failure(() => repo.saveSettings({ business_name: 'Changed', ...record }))).toEqual(
      { message, field },
    );
    expect(await repo.getSettings()).toEqual(before);
  });
});

describe('clients', () => {
  it('list by name without regard to case', async () => {
    const repo = await newAccount(server.sql);
    for (const name of ['bob', 'Carol', 'alice', 'Bea']) await repo.saveClient({ name });
    expect((await repo.listClients()).map((c) => c.name)).toEqual(['alice', 'Bea', 'bob', 'Carol']);
  });

  it('are cleaned and checked', () => {
    const repo = new DataService(server.sql, 'unused');
    expect(
      repo.validateClient({
        name: ` ${'n'.repeat(160)}`,
        company: ' Co ',
        email: ' a@b.co ',
        address: '',
        phone: null,
        country: 'pl',
        vat_id: 'pl 526-000-12-46',
        buyer_reference: ` 04011000-1234512345-06${'x'.repeat(100)}`,
      }),
    ).toEqual({
      name: 'n'.repeat(150),
      company: 'Co',
      email: 'a@b.co',
      address: '',
      phone: '',
      street: '',
      post_code: '',
      city: '',
      country: 'PL',
      vat_id: 'PL5260001246',
      electronic_address: '',
      buyer_reference: `04011000-1234512345-06${'x'.repeat(78)}`,
    });
  });

  it.each([
    [{ name: 'A' }, 'Client name is required.', 'name'],
    [{ name: '  A  ' }, 'Client name is required.', 'name'],
    [{}, 'Client name is required.', 'name'],
    [{ name: 'Al', email: 'al@' }, 'Client email is not valid.', 'email'],
    [{ name: 'A', email: 'al@' }, 'Client name is required.', 'name'],
    [{ name: 'Al', country: 'Poland' }, 'Please choose a country from the list.', 'country'],
    [
      { name: 'Al', vat_id: '5260001246' },
      "Client VAT number must start with its country's two letters, such as DE123456789.",
      'vat_id',
    ],
    [
      { name: 'Al', electronic_address: 'al@' },
      'Client electronic address is not a valid e-mail address.',
      'electronic_address',
    ],
  ])('refuse %j', async (input, message, field) => {
    const repo = await newAccount(server.sql);
    expect(await failure(() => repo.saveClient(input))).toEqual({ message, field });
    expect(await repo.listClients()).toEqual([]);
  });

  it('are updated by id and only within the account', async () => {
    const repo = await newAccount(server.sql);
    const other = await newAccount(server.sql);
    const created = await repo.saveClient({ name: 'Dan', email: 'dan@example.com' });
    const updated = await repo.saveClient({ id: created.id, name: 'Dan Ode', phone: '123' });
    expect(updated).toMatchObject({
      id: created.id,
      name: 'Dan Ode',
      email: '',
      phone: '123',
      created_at: created.created_at,
    });
    expect(await failure(() => other.saveClient({ id: created.id, name: 'Taken Over' }))).toEqual({
      message: 'Client not found.',
      field: undefined,
    });
    expect(await other.getClient(created.id)).toBeNull();
    await other.deleteClient(created.id);
    expect(await repo.getClient(created.id)).toEqual(updated);
  });

  it('when deleted leave their documents with their copies and no link', async () => {
    const repo = await newAccount(server.sql);
    const doc = await repo.saveInvoice(
      invoiceInput({ client_name: 'Eva Gold', client_address: '1 Road' }),
    );
    expect(doc.client_id).not.toBeNull();
    await repo.deleteClient(doc.client_id as string);
    const after = await repo.getInvoice(doc.id);
    expect(after).toMatchObject({
      client_id: null,
      client_name: 'Eva Gold',
      client_address: '1 Road',
    });
    expect(await repo.listClients()).toEqual([]);
    await repo.deleteClient('no-such-client');
  });

  it('unlink only their own documents and schedules when deleted, each found through an index', async () => {
    const plan = await server.sql.select<{ detail: string }>(
      'EXPLAIN QUERY PLAN DELETE FROM clients WHERE id = ? AND user_id = ?',
      ['someone', 'anyone'],
    );
    const unlinks = plan.map((step) => step.detail).filter((d) => /invoices|recurring/.test(d));
    expect(unlinks.sort()).toEqual([
      expect.stringContaining('invoices USING COVERING INDEX idx_invoices_client (client_id=?)'),
      expect.stringContaining(
        'recurring_schedules USING COVERING INDEX idx_recurring_client (client_id=?)',
      ),
    ]);
  });

  it('keep their documents linked when the client row is refused', async () => {
    const repo = await newAccount(server.sql);
    const doc = await repo.saveInvoice(invoiceInput());
    await server.sql.execute(
      "CREATE TRIGGER refuse_client BEFORE DELETE ON clients BEGIN SELECT RAISE(ABORT, 'client refused'); END",
    );
    try {
      await expect(repo.deleteClient(doc.client_id as string)).rejects.toThrow('client refused');
    } finally {
      await server.sql.execute('DROP TRIGGER refuse_client');
    }
    expect((await repo.getInvoice(doc.id))?.client_id).toBe(doc.client_id);
  });
});
