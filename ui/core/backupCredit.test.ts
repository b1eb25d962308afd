import { describe, expect, it } from 'vitest';
import type { DataService } from './dataService';
import { addDays, todayIso } from './dates';
import { failure, invoiceInput, item, newAccount, setUpMigratedServer } from '../test/dataCore';

const server = setUpMigratedServer();

/** An overdue invoice paid in full, credited in part, refunded and reminded twice; custom templates. */
async function creditedAccount(): Promise<DataService> {
  const repo = await newAccount(server.sql);
  await repo.saveSettings({
    credit_prefix: 'CR-',
    next_credit_no: 5,
    reminder_second: 'Pay {number} now, {client_name}.',
  });
  const today = todayIso();
  const invoice = await repo.saveInvoice(
    invoiceInput({
      number: 'INV-9',
      issue_date: addDays(today, -40),
      due_date: addDays(today, -10),
      items: [item({ unit_price: 300 })],
    }),
  );
  await repo.saveInvoice({
    ...repo.inputFrom(invoice),
    doc_type: 'credit_note',
    credit_of: invoice.id,
    number: '',
    due_date: '',
    items: [item({ unit_price: 80 })],
  });
  await repo.addPayment(invoice.id, { amount: 150, date: today, method: 'Cash' });
  await repo.recordReminder(invoice.id, 'first', 'email');
  await repo.recordReminder(invoice.id, 'second', 'whatsapp');
  await repo.addPayment(invoice.id, { amount: 70, date: today, method: 'Cash' });
  // Paid 220 of 220 left after the credit; a second credit makes 20 owed back, then refunded.
  const fresh = await repo.getInvoice(invoice.id);
  await repo.saveInvoice({
    ...repo.inputFrom(fresh!),
    doc_type: 'credit_note',
    credit_of: invoice.id,
    number: '',
    due_date: '',
    items: [item({ unit_price: 20 })],
  });
  await repo.addRefund(invoice.id, { amount: 20, date: today, method: 'Cash' });
  return repo;
}

/** What an account shows, without ids: the invoice's figures, its notes, refunds and reminders, the settings. */
async function picture(repo: DataService) {
  const [row] = (await repo.listInvoices()).filter((r) => r.doc_type === 'invoice');
  const doc = await repo.getInvoice(row.id);
  const settings = await repo.getSettings();
  return {
    invoice: [doc?.number, doc?.grand_total, doc?.amount_paid, doc?.credited],
    notes: doc?.credit_notes.map((n) => [n.number, n.grand_total]),
    payments: doc?.payments.map((p) => [p.amount, p.is_refund]).sort(),
    reminders: doc?.reminders.map((r) => [r.template, r.channel, r.date]),
    settings: [settings.credit_prefix, settings.next_credit_no, settings.reminder_second],
  };
}

describe('backups of credit notes, refunds and reminders', () => {
  it('writes version 2 and restores every new row with fresh ids and its links re-mapped', async () => {
    const source = await creditedAccount();
    const file = JSON.parse(JSON.stringify(await source.exportData()));
    expect(file.version).toBe(2);
    const target = await newAccount(server.sql);
    await target.importData(file);
    const restored = await picture(target);
    expect(restored).toEqual(await picture(source));
    expect(restored.invoice).toEqual(['INV-9', 300, 200, 100]);
    expect(restored.reminders?.map((r) => r[0])).toEqual(['first', 'second']);
    const oldIds = new Set(
      [...file.invoices, ...file.payments, ...file.reminders].map((r: { id: string }) => r.id),
    );
    const after = await target.exportData();
    for (const row of [...after.invoices, ...after.payments, ...after.reminders])
      expect(oldIds.has(row.id)).toBe(false);
  });

  it('restores a version-1 file as before: no credit links, refunds or reminders, the new settings left as they are', async () => {
    const repo = await creditedAccount();
    const before = await repo.exportData();
    const v1 = JSON.parse(JSON.stringify(before));
    v1.version = 1;
    delete v1.reminders;
    for (const key of [
      'credit_prefix',
      'next_credit_no',
      'reminder_first',
      'reminder_second',
      'reminder_final',
    ])
      delete v1.settings[key];
    v1.invoices = v1.invoices
      .filter((d: { doc_type: string }) => d.doc_type !== 'credit_note')
      .map(({ credit_of: _c, ...d }: Record<string, unknown>) => ({ ...d, amount_paid: 220 }));
    v1.payments = v1.payments
      .filter((p: { is_refund: number }) => !p.is_refund)
      .map(({ is_refund: _r, ...p }: Record<string, unknown>) => p);
    v1.items = v1.items.filter((i: { invoice_id: string }) =>
      v1.invoices.some((d: { id: string }) => d.id === i.invoice_id),
    );
    expect(await repo.importData(v1)).toEqual({ clients: 1, invoices: 1, payments: 2 });
    expect(await picture(repo)).toEqual({
      invoice: ['INV-9', 300, 220, 0],
      notes: [],
      payments: [
        [150, 0],
        [70, 0],
      ].sort(),
      reminders: [],
      settings: ['CR-', 7, 'Pay {number} now, {client_name}.'],
    });
  });

  it.each([3, 99])('refuses a file of version %i before anything changes', async (version) => {
    const repo = await creditedAccount();
    const file = JSON.parse(JSON.stringify(await repo.exportData()));
    const before = await picture(repo);
    file.version = version;
    file.clients = [];
    expect((await failure(() => repo.importData(file))).message).toBe(
      'This backup was made by a newer version of the program.',
    );
    expect(await picture(repo)).toEqual(before);
  });
});
