import { describe, expect, it } from 'vitest';
import type { DataService } from './dataService';
import type { DocumentInput } from './documents';
import { addDays, todayIso } from './dates';
import {
  countRows,
  failure,
  invoiceInput,
  item,
  newAccount,
  setUpMigratedServer,
} from '../test/dataCore';

const server = setUpMigratedServer();

async function counters(repo: DataService): Promise<[number, number]> {
  const s = await repo.getSettings();
  return [s.next_invoice_no, s.next_quote_no];
}

describe('numbering', () => {
  it('takes the suggested number for an empty or suggested entry', async () => {
    const repo = await newAccount(server.sql);
    expect(await repo.peekNextNumber('invoice')).toBe('INV-0001');
    expect((await repo.saveInvoice(invoiceInput({ number: 'INV-0001' }))).number).toBe('INV-0001');
    expect((await repo.saveInvoice(invoiceInput({ number: '' }))).number).toBe('INV-0002');
    expect((await repo.saveInvoice(invoiceInput({ doc_type: 'quotation' }))).number).toBe(
      'QT-0001',
    );
    expect(await counters(repo)).toEqual([3, 2]);
    await repo.saveSettings({ next_invoice_no: 12345 });
    expect(await repo.peekNextNumber('invoice')).toBe('INV-12345');
  });

  it('keeps typed numbers off the counter and skips them later', async () => {
    const repo = await newAccount(server.sql);
    expect((await repo.saveInvoice(invoiceInput({ number: ' INV-0100 ' }))).number).toBe(
      'INV-0100',
    );
    expect(await counters(repo)).toEqual([1, 1]);
    await repo.saveSettings({ next_invoice_no: 100 });
    expect((await repo.saveInvoice(invoiceInput())).number).toBe('INV-0101');
    expect(await counters(repo)).toEqual([102, 1]);
  });

  it('shares one number space between invoices and quotations with equal prefixes', async () => {
    const repo = await newAccount(server.sql);
    await repo.saveSettings({ invoice_prefix: 'DOC-', quote_prefix: 'DOC-' });
    const invoice = await repo.saveInvoice(invoiceInput());
    const quotation = await repo.saveInvoice(invoiceInput({ doc_type: 'quotation' }));
    expect([invoice.number, quotation.number]).toEqual(['DOC-0001', 'DOC-0002']);
    expect(await counters(repo)).toEqual([2, 3]);
  });

  it('compares numbers exactly and per account', async () => {
    const repo = await newAccount(server.sql);
    const other = await newAccount(server.sql);
    const doc = await repo.saveInvoice(invoiceInput({ number: 'A-1' }));
    expect(await repo.numberTaken('A-1')).toBe(true);
    expect(await repo.numberTaken('a-1')).toBe(false);
    expect(await repo.numberTaken('A-1', doc.id)).toBe(false);
    expect(await other.numberTaken('A-1')).toBe(false);
    expect((await other.saveInvoice(invoiceInput({ number: 'A-1' }))).number).toBe('A-1');
  });

  it('refuses a number another document holds, and keeps the number on an empty entry', async () => {
    const repo = await newAccount(server.sql);
    const first = await repo.saveInvoice(invoiceInput());
    const second = await repo.saveInvoice(invoiceInput());
    const kept = await repo.saveInvoice(invoiceInput({ number: '', notes: 'edited' }), second.id);
    expect([kept.number, kept.notes]).toEqual([second.number, 'edited']);
    expect(
      await failure(() => repo.saveInvoice(invoiceInput({ number: first.number }), second.id)),
    ).toEqual({
      message: `Number ${first.number} is already used.`,
      field: 'number',
    });
    expect(await failure(() => repo.saveInvoice(invoiceInput({ number: first.number })))).toEqual({
      message: 'Number INV-0001 is already used.',
      field: 'number',
    });
    expect((await repo.getInvoice(second.id))?.number).toBe('INV-0002');
    expect(await counters(repo)).toEqual([3, 1]);
  });
});

describe('validation', () => {
  const threeItems = (third: Record<string, unknown>) => [item(), item(), item(third)];
  const rules: [string, DocumentInput, string | null, string | undefined][] = [
    ['valid input', {}, null, undefined],
    ['client name of spaces', { client_name: '   ' }, 'Client name is required.', 'client_name'],
    [
      'client e-mail of spaces',
      { client_email: '  ' },
      'Client email is not valid.',
      'client_email',
    ],
    ['client e-mail with spaces around', { client_email: ' ann@example.com ' }, null, undefined],
    ['business e-mail', { biz_email: 'biz@nowhere' }, 'Business email is not valid.', 'biz_email'],
    ['issue date', { issue_date: '1/3/2025' }, 'Invoice date is required.', 'issue_date'],
    ['due date form', { due_date: '2025-3-15' }, 'Due date is not valid.', 'due_date'],
    ['due date equal to issue date', { due_date: '2025-03-01' }, null, undefined],
    [
      'due date a day early',
      { due_date: '2025-02-28' },
      'Due date cannot be before the invoice date.',
      'due_date',
    ],
    ['no due date', { due_date: '' }, null, undefined],
    ['currency', { currency: 'usd' }, 'Please choose a currency.', 'currency'],
    ['no items', { items: [] }, 'Add at least one item.', 'items'],
    ['item name', { items: [item(), item({ name: ' ' })] }, 'Item 2: name is required.', 'items'],
    [
      'empty quantity',
      { items: [item({ quantity: '' })] },
      'Item 1: quantity must be more than 0.',
      'items',
    ],
    [
      'quantity text',
      { items: [item({ quantity: '2x' })] },
      'Item 1: quantity must be more than 0.',
      'items',
    ],
    [
      'quantity 1e400',
      { items: [item(), item({ quantity: '1e400' })] },
      'Item 2: quantity must be more than 0.',
      'items',
    ],
    [
      'quantity 1e15',
      { items: [item({ quantity: 1e15 })] },
      'Item 1: quantity is too large.',
      'items',
    ],
    [
      'price "1e309"',
      { items: [item({ unit_price: '1e309' })] },
      'Item 1: unit price cannot be negative.',
      'items',
    ],
    [
      'price 1e15',
      { items: [item({ unit_price: '1e15' })] },
      'Item 1: unit price is too large.',
      'items',
    ],
    [
      'largest quantity and price',
      { items: [item({ quantity: 999999999999999, unit_price: '999999999999999' })] },
      null,
      undefined,
    ],
    [
      'negative price',
      { items: [item({ unit_price: -1 })] },
      'Item 1: unit price cannot be negative.',
      'items',
    ],
    [
      'negative discount',
      { items: [item({ discount: '-5' })] },
      'Item 1: discount cannot be negative.',
      'items',
    ],
    [
      'percent discount 101',
      { items: threeItems({ discount: 101 }) },
      'Item 3: discount cannot exceed 100%.',
      'items',
    ],
    [
      'amount discount 101',
      { items: threeItems({ discount: 101, discount_type: 'amount' }) },
      null,
      undefined,
    ],
    [
      'tax 100.5',
      { items: [item({ tax_rate: 100.5 })] },
      'Item 1: tax must be between 0 and 100%.',
      'items',
    ],
    ['tax 100', { items: [item({ tax_rate: '100' })] }, null, undefined],
    [
      'first failing rule wins',
      { currency: 'X', client_name: '' },
      'Client name is required.',
      'client_name',
    ],
  ];

  it.each(rules)('%s', async (_what, patch, message, field) => {
    const repo = await newAccount(server.sql);
    const input = invoiceInput(patch);
    if (message === null) {
      expect(() => repo.validateInvoice(input)).not.toThrow();
      return;
    }
    expect(await failure(() => repo.validateInvoice(input))).toEqual({ message, field });
    expect(await failure(() => repo.saveInvoice(input))).toEqual({ message, field });
    expect(await repo.listInvoices()).toEqual([]);
    expect(await repo.listClients()).toEqual([]);
  });

  it('applies the client book rule to a one-letter client name', async () => {
    const repo = await newAccount(server.sql);
    expect(await failure(() => repo.saveInvoice(invoiceInput({ client_name: 'A' })))).toEqual({
      message: 'Client name is required.',
      field: 'name',
    });
  });
});

describe('saving', () => {
  it('stores cleaned values, totals and items in order with fresh ids', async () => {
    const repo = await newAccount(server.sql);
    const doc = await repo.saveInvoice(
      invoiceInput({
        state: 'Issued',
        tax_label: '   ',
        notes: ' Thanks ',
        items: [
          item({ name: ' B ', quantity: '3', unit_price: '19.99', discount: 10, tax_rate: 17 }),
          item({
            name: 'A',
            quantity: 2,
            unit_price: 25,
            discount: 80,
            discount_type: 'amount',
            tax_rate: 10,
          }),
        ],
      }),
    );
    expect(doc).toMatchObject({
      state: 'Sent',
      tax_label: 'Tax',
      notes: 'Thanks',
      subtotal: 109.97,
      discount_total: 56,
      tax_total: 9.17,
      grand_total: 63.14,
      amount_paid: 0,
      converted_to: null,
    });
    expect(
      doc.items.map((i) => [i.name, i.position, i.quantity, i.unit_price, i.discount_type]),
    ).toEqual([
      ['B', 0, 3, 19.99, 'percent'],
      ['A', 1, 2, 25, 'amount'],
    ]);
    const again = await repo.saveInvoice(repo.inputFrom(doc), doc.id);
    expect(again.items.map((i) => i.name)).toEqual(['B', 'A']);
    expect(again.items.map((i) => i.id).some((id) => doc.items.some((old) => old.id === id))).toBe(
      false,
    );
    expect(await countRows(server.sql, 'invoice_items', 'invoice_id = ?', [doc.id])).toBe(2);
    expect(again.created_at).toBe(doc.created_at);
  });

  it('stores what is not a number as 0 and an unknown kind safely, totals agreeing with the items', async () => {
    const repo = await newAccount(server.sql);
    const doc = await repo.saveInvoice(
      invoiceInput({
        doc_type: 'bill',
        items: [
          item({ unit_price: 100, discount: '12abc', tax_rate: 'x', discount_type: 'bogus' }),
        ],
      }),
    );
    expect(doc.items[0]).toMatchObject({ discount: 0, tax_rate: 0, discount_type: 'percent' });
    expect([doc.doc_type, doc.grand_total]).toEqual(['invoice', 100]);
    const quotation = await repo.saveInvoice(invoiceInput({ doc_type: 'quotation' }));
    const kept = await repo.saveInvoice({ ...invoiceInput(), doc_type: undefined }, quotation.id);
    expect(kept.doc_type).toBe('quotation');
  });

  it('refuses a grand total below the amount paid; equal is accepted', async () => {
    const repo = await newAccount(server.sql);
    const doc = await repo.saveInvoice(invoiceInput({ items: [item({ unit_price: 150 })] }));
    await repo.addPayment(doc.id, { amount: 60, date: '2025-03-02', method: 'Cash' });
    expect(
      await failure(() =>
        repo.saveInvoice(invoiceInput({ items: [item({ unit_price: 59.99 })] }), doc.id),
      ),
    ).toEqual({
      message:
        'Grand total (59.99) cannot be less than the amount already paid (60.00). Delete a payment first.',
      field: undefined,
    });
    const equal = await repo.saveInvoice(
      invoiceInput({ items: [item({ unit_price: 60 })] }),
      doc.id,
    );
    expect([equal.grand_total, equal.amount_paid, equal.payments.length]).toEqual([60, 60, 1]);
  });

  it('keeps an authorised over-payment saveable unless the total drops further', async () => {
    const repo = await newAccount(server.sql);
    const doc = await repo.saveInvoice(invoiceInput({ items: [item({ unit_price: 100 })] }));
    await repo.addPayment(doc.id, {
      amount: 110,
      date: '2025-03-02',
      method: 'Cash',
      is_adjustment: true,
      note: 'Bank fee',
    });
    const retemplated = await repo.saveInvoice(invoiceInput({ template: 'modern' }), doc.id);
    expect([retemplated.template, retemplated.grand_total, retemplated.amount_paid]).toEqual([
      'modern',
      100,
      110,
    ]);
    const raised = await repo.saveInvoice(
      invoiceInput({ items: [item({ unit_price: 105 })] }),
      doc.id,
    );
    expect(raised.grand_total).toBe(105);
    expect(
      await failure(() =>
        repo.saveInvoice(invoiceInput({ items: [item({ unit_price: 104.99 })] }), doc.id),
      ),
    ).toEqual({
      message:
        'Grand total (104.99) cannot be less than the amount already paid (110.00). Delete a payment first.',
      field: undefined,
    });
  });

  it('saves, duplicates and converts a document in a stored currency the list does not offer', async () => {
    const repo = await newAccount(server.sql);
    const quote = await repo.saveInvoice(invoiceInput({ doc_type: 'quotation' }));
    const invoice = await repo.saveInvoice(invoiceInput());
    await server.sql.execute("UPDATE invoices SET currency = 'XTS' WHERE id IN (?, ?)", [
      quote.id,
      invoice.id,
    ]);
    expect(
      (await repo.saveInvoice(invoiceInput({ currency: 'XTS', notes: 'kept' }), invoice.id))
        .currency,
    ).toBe('XTS');
    expect((await repo.duplicateInvoice(invoice.id)).currency).toBe('XTS');
    expect((await repo.convertQuotation(quote.id)).currency).toBe('XTS');
    // The exception is the document's own currency, not any unknown one.
    expect(
      await failure(() => repo.saveInvoice(invoiceInput({ currency: 'XTT' }), invoice.id)),
    ).toEqual({
      message: 'Please choose a currency.',
      field: 'currency',
    });
    expect(await failure(() => repo.saveInvoice(invoiceInput({ currency: 'XTS' })))).toEqual({
      message: 'Please choose a currency.',
      field: 'currency',
    });
  });

  it('refuses an unknown or foreign document id', async () => {
    const repo = await newAccount(server.sql);
    const other = await newAccount(server.sql);
    const doc = await repo.saveInvoice(invoiceInput());
    expect(await failure(() => other.saveInvoice(invoiceInput(), doc.id))).toEqual({
      message: 'Invoice not found.',
      field: undefined,
    });
    expect(await other.getInvoice(doc.id)).toBeNull();
    expect(await other.listInvoices()).toEqual([]);
  });

  it('links a client of the same name and e-mail, ignoring case, without changing it', async () => {
    const repo = await newAccount(server.sql);
    const client = await repo.saveClient({
      name: 'Acme Ltd',
      email: 'ops@acme.com',
      company: 'Acme',
      phone: '1',
    });
    const doc = await repo.saveInvoice(
      invoiceInput({
        client_name: ' ACME LTD ',
        client_email: 'OPS@ACME.COM',
        client_company: 'Other',
        client_phone: '2',
      }),
    );
    expect(doc.client_id).toBe(client.id);
    expect(await repo.getClient(client.id)).toEqual(client);
    const other = await repo.saveInvoice(
      invoiceInput({ client_name: 'Acme Ltd', client_email: 'billing@acme.com' }),
    );
    expect(other.client_id).not.toBe(client.id);
    expect((await repo.listClients()).length).toBe(2);
  });

  it('overwrites a linked client with the document details, also through a duplicate', async () => {
    const repo = await newAccount(server.sql);
    const old = await repo.saveInvoice(
      invoiceInput({ client_name: 'Bo Chen', client_address: 'Old Street' }),
    );
    const clientId = old.client_id as string;
    await repo.saveInvoice(
      invoiceInput({ client_id: clientId, client_name: 'Bo Chen', client_address: 'New Street' }),
    );
    expect((await repo.getClient(clientId))?.address).toBe('New Street');
    await repo.duplicateInvoice(old.id);
    expect((await repo.getClient(clientId))?.address).toBe('Old Street');
  });

  it('lists both kinds newest first in the list shape', async () => {
    const repo = await newAccount(server.sql);
    const a = await repo.saveInvoice(invoiceInput({ issue_date: '2025-01-05', due_date: '' }));
    const b = await repo.saveInvoice(
      invoiceInput({ issue_date: '2025-02-01', due_date: '', doc_type: 'quotation' }),
    );
    const c = await repo.saveInvoice(invoiceInput({ issue_date: '2025-01-05', due_date: '' }));
    const rows = await repo.listInvoices();
    expect(rows.map((r) => r.id)).toEqual([b.id, c.id, a.id]);
    expect(Object.keys(rows[0])).toEqual([
      'id',
      'user_id',
      'client_id',
      'doc_type',
      'number',
      'issue_date',
      'due_date',
      'currency',
      'state',
      'biz_name',
      'client_name',
      'client_company',
      'client_email',
      'client_phone',
      'client_address',
      'subtotal',
      'discount_total',
      'tax_total',
      'grand_total',
      'amount_paid',
      'converted_to',
      'template',
      'created_at',
      'updated_at',
      'credit_of',
      'credited',
    ]);
  });

  it('never leaves a document without its items when an item is refused', async () => {
    const repo = await newAccount(server.sql);
    const doc = await repo.saveInvoice(
      invoiceInput({ items: [item({ name: 'Kept', unit_price: 10 })] }),
    );
    // A trigger stands in for any refusal of the database part-way through the writes.
    await server.sql.execute(
      "CREATE TRIGGER refuse_item BEFORE INSERT ON invoice_items WHEN NEW.name = 'Refused' BEGIN SELECT RAISE(ABORT, 'item refused'); END",
    );
    try {
      const edit = invoiceInput({
        items: [item({ name: 'New', unit_price: 99 }), item({ name: 'Refused' })],
      });
      await expect(repo.saveInvoice(edit, doc.id)).rejects.toThrow('item refused');
      await expect(repo.saveInvoice(edit)).rejects.toThrow('item refused');
    } finally {
      await server.sql.execute('DROP TRIGGER refuse_item');
    }
    const after = await repo.getInvoice(doc.id);
    expect([after?.grand_total, after?.items.map((i) => i.name)]).toEqual([10, ['Kept']]);
    expect(await countRows(server.sql, 'invoices', 'user_id = ?', [repo.userId])).toBe(1);
  });
});

describe('duplicate and convert', () => {
  it('duplicates as a draft with the next number and no payments', async () => {
    const repo = await newAccount(server.sql);
    await repo.saveSettings({ default_due_days: 10 });
    const source = await repo.saveInvoice(
      invoiceInput({ notes: 'N', template: 'modern', biz_logo: 'data:image/png;base64,AA' }),
    );
    await repo.addPayment(source.id, { amount: 20, date: '2025-03-02', method: 'Cash' });
    const copy = await repo.duplicateInvoice(source.id);
    const today = todayIso();
    expect(copy).toMatchObject({
      doc_type: 'invoice',
      number: 'INV-0002',
      state: 'Draft',
      issue_date: today,
      due_date: addDays(today, 10),
      amount_paid: 0,
      converted_to: null,
      notes: 'N',
      template: 'modern',
      biz_logo: 'data:image/png;base64,AA',
      client_id: source.client_id,
      grand_total: source.grand_total,
      payments: [],
    });
    const quotation = await repo.saveInvoice(
      invoiceInput({ doc_type: 'quotation', state: 'Sent' }),
    );
    expect(await repo.duplicateInvoice(quotation.id)).toMatchObject({
      doc_type: 'quotation',
      due_date: '',
      state: 'Draft',
      number: 'QT-0002',
    });
    expect(await failure(() => repo.duplicateInvoice('missing'))).toEqual({
      message: 'Invoice not found.',
      field: undefined,
    });
  });

  it('converts a quotation once, until its invoice is deleted', async () => {
    const repo = await newAccount(server.sql);
    await repo.saveSettings({ default_due_days: 14, payment_terms: 'Pay in 14 days.' });
    const quotation = await repo.saveInvoice(
      invoiceInput({ doc_type: 'quotation', state: 'Draft', terms: '' }),
    );
    const invoice = await repo.convertQuotation(quotation.id);
    const today = todayIso();
    expect(invoice).toMatchObject({
      doc_type: 'invoice',
      number: 'INV-0001',
      state: 'Sent',
      issue_date: today,
      due_date: addDays(today, 14),
      terms: 'Pay in 14 days.',
      client_id: quotation.client_id,
      grand_total: quotation.grand_total,
    });
    const marked = await repo.getInvoice(quotation.id);
    expect(marked).toEqual({ ...quotation, converted_to: invoice.id });
    expect(await failure(() => repo.convertQuotation(quotation.id))).toEqual({
      message: 'This quotation was already converted.',
      field: undefined,
    });
    await repo.deleteInvoice(invoice.id);
    expect((await repo.getInvoice(quotation.id))?.converted_to).toBe(invoice.id);
    const again = await repo.convertQuotation(quotation.id);
    expect(again.number).toBe('INV-0002');
    expect((await repo.getInvoice(quotation.id))?.converted_to).toBe(again.id);
  });

  it('keeps the quotation terms when it has some', async () => {
    const repo = await newAccount(server.sql);
    const quotation = await repo.saveInvoice(
      invoiceInput({ doc_type: 'quotation', terms: 'Own terms' }),
    );
    expect((await repo.convertQuotation(quotation.id)).terms).toBe('Own terms');
  });

  it.each([['an invoice'], ['a missing id']])('refuses to convert %s', async (what) => {
    const repo = await newAccount(server.sql);
    const invoice = await repo.saveInvoice(invoiceInput());
    const id = what === 'an invoice' ? invoice.id : 'missing';
    expect(await failure(() => repo.convertQuotation(id))).toEqual({
      message: 'Quotation not found.',
      field: undefined,
    });
  });
});

describe('deleting', () => {
  it('removes the document with its items and payments', async () => {
    const repo = await newAccount(server.sql);
    const doc = await repo.saveInvoice(invoiceInput({ items: [item(), item()] }));
    const kept = await repo.saveInvoice(invoiceInput());
    await repo.addPayment(doc.id, { amount: 5, date: '2025-03-02', method: 'Cash' });
    await repo.addPayment(kept.id, { amount: 5, date: '2025-03-02', method: 'Cash' });
    await repo.deleteInvoice(doc.id);
    expect(await repo.getInvoice(doc.id)).toBeNull();
    expect(await countRows(server.sql, 'invoice_items', 'invoice_id = ?', [doc.id])).toBe(0);
    expect(await countRows(server.sql, 'payments', 'invoice_id = ?', [doc.id])).toBe(0);
    expect((await repo.getInvoice(kept.id))?.payments.length).toBe(1);
    await repo.deleteInvoice('missing');
  });

  it('keeps items and payments when the document row is refused', async () => {
    const repo = await newAccount(server.sql);
    const doc = await repo.saveInvoice(invoiceInput());
    const paid = await repo.addPayment(doc.id, { amount: 5, date: '2025-03-02', method: 'Cash' });
    await server.sql.execute(
      "CREATE TRIGGER refuse_delete BEFORE DELETE ON invoices BEGIN SELECT RAISE(ABORT, 'delete refused'); END",
    );
    try {
      await expect(repo.deleteInvoice(doc.id)).rejects.toThrow('delete refused');
    } finally {
      await server.sql.execute('DROP TRIGGER refuse_delete');
    }
    expect(await repo.getInvoice(doc.id)).toEqual(paid);
  });

  it("leaves another account's document alone", async () => {
    const repo = await newAccount(server.sql);
    const other = await newAccount(server.sql);
    const doc = await repo.saveInvoice(invoiceInput());
    await other.deleteInvoice(doc.id);
    expect(await repo.getInvoice(doc.id)).not.toBeNull();
  });
});
