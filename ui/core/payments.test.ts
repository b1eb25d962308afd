import { describe, expect, it } from 'vitest';
import { balanceDue } from './money';
import { addDays, todayIso } from './dates';
import { documentStatus } from './status';
import type { PaymentInput } from './payments';
import {
  countRows,
  failure,
  invoiceInput,
  item,
  newAccount,
  setUpMigratedServer,
} from '../test/dataCore';

const server = setUpMigratedServer();

const pay = (amount: unknown, extra: PaymentInput = {}): PaymentInput => ({
  amount,
  date: '2025-03-10',
  method: 'Bank Transfer',
  ...extra,
});

/** An invoice of the given grand total, due in the future unless told otherwise. */
async function invoiceOf(total: number, patch: Parameters<typeof invoiceInput>[0] = {}) {
  const repo = await newAccount(server.sql);
  const doc = await repo.saveInvoice(
    invoiceInput({
      issue_date: todayIso(),
      due_date: addDays(todayIso(), 30),
      items: [item({ unit_price: total })],
      ...patch,
    }),
  );
  return { repo, doc };
}

describe('recording payments', () => {
  it('moves an invoice from partially paid to paid', async () => {
    const { repo, doc } = await invoiceOf(100);
    const part = await repo.addPayment(doc.id, pay(60, { reference: ' T-1 ', note: ' first ' }));
    expect([part.amount_paid, documentStatus(part)]).toEqual([60, 'Partially Paid']);
    expect(part.payments[0]).toMatchObject({
      amount: 60,
      reference: 'T-1',
      note: 'first',
      is_adjustment: 0,
    });
    const full = await repo.addPayment(doc.id, pay('40'));
    expect([full.amount_paid, balanceDue(full), documentStatus(full)]).toEqual([100, 0, 'Paid']);
  });

  it('shows a part-paid invoice past its due date as overdue', async () => {
    const { repo, doc } = await invoiceOf(100, {
      issue_date: '2024-01-01',
      due_date: addDays(todayIso(), -1),
    });
    expect(documentStatus(await repo.addPayment(doc.id, pay(40)))).toBe('Overdue');
  });

  it('needs an authorised adjustment with a reason above the balance', async () => {
    const { repo, doc } = await invoiceOf(100);
    expect(await failure(() => repo.addPayment(doc.id, pay(100.01)))).toEqual({
      message:
        'Amount exceeds the remaining balance (100.00). Tick "Authorized adjustment" to record an overpayment.',
      field: 'amount',
    });
    expect(
      await failure(() =>
        repo.addPayment(doc.id, pay(100.01, { is_adjustment: true, note: 'ab ' })),
      ),
    ).toEqual({
      message: 'Please write a reason for this adjustment.',
      field: 'amount',
    });
    const after = await repo.addPayment(
      doc.id,
      pay(100.01, { is_adjustment: true, note: 'Bank fee' }),
    );
    expect([
      after.amount_paid,
      balanceDue(after),
      documentStatus(after),
      after.payments[0].is_adjustment,
    ]).toEqual([100.01, -0.01, 'Paid', 1]);
  });

  it.each([
    [0.004, 'Payment amount must be greater than zero.', null],
    [0, 'Payment amount must be greater than zero.', null],
    [-5, 'Payment amount must be greater than zero.', null],
    ['abc', 'Payment amount must be greater than zero.', null],
    [0.005, null, 0.01],
    [' 12.5 ', null, 12.5],
  ])('amount %j', async (amount, message, stored) => {
    const { repo, doc } = await invoiceOf(100);
    if (message !== null) {
      expect(await failure(() => repo.addPayment(doc.id, pay(amount)))).toEqual({
        message,
        field: 'amount',
      });
      expect(await countRows(server.sql, 'payments', 'invoice_id = ?', [doc.id])).toBe(0);
      return;
    }
    const after = await repo.addPayment(doc.id, pay(amount));
    expect([after.payments[0].amount, after.amount_paid]).toEqual([stored, stored]);
  });

  it('adds 0.1 and 0.2 to exactly 0.3', async () => {
    const { repo, doc } = await invoiceOf(1);
    await repo.addPayment(doc.id, pay(0.1));
    expect((await repo.addPayment(doc.id, pay(0.2))).amount_paid).toBe(0.3);
  });

  it.each([
    [{ date: '' }, 'Payment date is required.', 'date'],
    [{ date: '2025-3-1' }, 'Payment date is required.', 'date'],
    [{ method: 'cash' }, 'Choose a payment method.', 'method'],
    [{ method: undefined }, 'Choose a payment method.', 'method'],
    // The amount is checked before the date and the method.
    [{ amount: 0, date: '', method: 'x' }, 'Payment amount must be greater than zero.', 'amount'],
  ])('refuses %j', async (patch, message, field) => {
    const { repo, doc } = await invoiceOf(100);
    expect(await failure(() => repo.addPayment(doc.id, { ...pay(10), ...patch }))).toEqual({
      message,
      field,
    });
    expect(await repo.getInvoice(doc.id)).toEqual(doc);
  });

  it('refuses quotations and unknown documents', async () => {
    const { repo, doc } = await invoiceOf(100, { doc_type: 'quotation' });
    expect(await failure(() => repo.addPayment(doc.id, pay(10)))).toEqual({
      message: 'Payments can only be recorded on invoices, not quotations.',
      field: undefined,
    });
    expect(await failure(() => repo.addPayment('missing', pay(10)))).toEqual({
      message: 'Invoice not found.',
      field: undefined,
    });
  });

  it('turns a draft into an issued invoice', async () => {
    const { repo, doc } = await invoiceOf(100, { state: 'Draft' });
    expect(documentStatus(doc)).toBe('Draft');
    expect((await repo.addPayment(doc.id, pay(10))).state).toBe('Sent');
  });

  it('leaves nothing behind when the new sum is refused', async () => {
    const { repo, doc } = await invoiceOf(100, { state: 'Draft' });
    // A trigger stands in for a refusal of the last write of the payment.
    await server.sql.execute(
      "CREATE TRIGGER refuse_paid BEFORE UPDATE OF amount_paid ON invoices WHEN NEW.amount_paid > 50 BEGIN SELECT RAISE(ABORT, 'sum refused'); END",
    );
    try {
      await expect(repo.addPayment(doc.id, pay(60))).rejects.toThrow('sum refused');
    } finally {
      await server.sql.execute('DROP TRIGGER refuse_paid');
    }
    expect(await repo.getInvoice(doc.id)).toEqual(doc);
  });
});

describe('deleting payments', () => {
  it('recomputes the sum and keeps the state', async () => {
    const { repo, doc } = await invoiceOf(100, { state: 'Draft' });
    const paid = await repo.addPayment(doc.id, pay(30));
    await repo.deletePayment(paid.payments[0].id);
    const after = await repo.getInvoice(doc.id);
    expect([after?.amount_paid, after?.state, after?.payments]).toEqual([0, 'Sent', []]);
    await repo.deletePayment('missing');
  });

  it('keep the payment when the new sum is refused', async () => {
    const { repo, doc } = await invoiceOf(100);
    const paid = await repo.addPayment(doc.id, pay(30));
    await server.sql.execute(
      "CREATE TRIGGER refuse_zero BEFORE UPDATE OF amount_paid ON invoices WHEN NEW.amount_paid = 0 BEGIN SELECT RAISE(ABORT, 'sum refused'); END",
    );
    try {
      await expect(repo.deletePayment(paid.payments[0].id)).rejects.toThrow('sum refused');
    } finally {
      await server.sql.execute('DROP TRIGGER refuse_zero');
    }
    expect(await repo.getInvoice(doc.id)).toEqual(paid);
  });

  it("touch only the account's own payments", async () => {
    const { repo, doc } = await invoiceOf(100);
    const other = await newAccount(server.sql);
    const paid = await repo.addPayment(doc.id, pay(30));
    await other.deletePayment(paid.payments[0].id);
    await other.recalcPaid(doc.id);
    expect(await repo.getInvoice(doc.id)).toEqual(paid);
  });

  it('recalculate from whatever payments are stored', async () => {
    const { repo, doc } = await invoiceOf(100);
    await repo.addPayment(doc.id, pay(30));
    await server.sql.execute('UPDATE invoices SET amount_paid = 99 WHERE id = ?', [doc.id]);
    await repo.recalcPaid(doc.id);
    expect((await repo.getInvoice(doc.id))?.amount_paid).toBe(30);
  });
});

describe('payment register', () => {
  it('lists newest date first, later recording first within a date, up to the limit', async () => {
    const { repo, doc } = await invoiceOf(1000, { client_name: 'Reg Client', currency: 'EUR' });
    const second = await repo.saveInvoice(invoiceInput({ number: 'X-9' }));
    await repo.addPayment(doc.id, pay(1, { date: '2025-01-01' }));
    await repo.addPayment(doc.id, pay(2, { date: '2025-03-01' }));
    await repo.addPayment(second.id, pay(3, { date: '2025-02-01' }));
    await repo.addPayment(doc.id, pay(4, { date: '2025-03-01' }));
    const other = await invoiceOf(50);
    await other.repo.addPayment(other.doc.id, pay(5, { date: '2026-01-01' }));

    const all = await repo.listPayments();
    expect(all.map((p) => p.amount)).toEqual([4, 2, 3, 1]);
    expect(all[0]).toMatchObject({
      number: doc.number,
      client_name: 'Reg Client',
      currency: 'EUR',
      invoice_id: doc.id,
    });
    expect(Object.keys(all[0]).slice(-3)).toEqual(['number', 'client_name', 'currency']);
    expect((await repo.listPayments(2)).map((p) => p.amount)).toEqual([4, 2]);
  });
});

describe('shown status', () => {
  const base = {
    state: 'Sent',
    doc_type: 'invoice',
    converted_to: null,
    grand_total: 100,
    amount_paid: 0,
    due_date: '',
  } as const;
  it.each([
    [{ state: 'Draft', amount_paid: 100 }, 'Draft'],
    [{ doc_type: 'quotation' }, 'Quotation'],
    [{ doc_type: 'quotation', converted_to: 'x' }, 'Converted'],
    [{ doc_type: 'quotation', state: 'Draft', converted_to: 'x' }, 'Draft'],
    [{}, 'Unpaid'],
    [{ amount_paid: 40, due_date: '2025-06-01' }, 'Partially Paid'],
    [{ amount_paid: 40, due_date: '2025-05-31' }, 'Overdue'],
    [{ amount_paid: 100, due_date: '2025-01-01' }, 'Paid'],
  ] as const)('%j is %s', (patch, status) => {
    expect(documentStatus({ ...base, ...patch }, '2025-06-01')).toBe(status);
  });
});
