import { AppError } from './errors';
import {
  balanceDue,
  PAYMENT_METHODS,
  readNumber,
  roundMoney,
  toCents,
  validatePaymentAmount,
} from './money';
import { nowIso } from './dates';
import { cleanText, DATE_PATTERN, newId } from './text';
import type { InvoiceDoc, PaymentRegisterRow, PaymentRow } from './types';
import { type DataContext, type Statement, insertStatement } from './statements';
import { getInvoice } from './documents';

export interface PaymentInput {
  amount?: unknown;
  date?: string | null;
  method?: string | null;
  reference?: string | null;
  note?: string | null;
  is_adjustment?: boolean | number | null;
}

export const DEFAULT_PAYMENT_LIMIT = 1000;

/**
 * The sum is taken inside the statement, from the payments as stored when it
 * runs, so payments recorded or removed in any order leave it right. Amounts
 * are whole cents, so rounding the sum to two places equals rounding it to cents.
 */
function recalcStatement(ctx: DataContext, documentId: string): Statement {
  return {
    sql:
      'UPDATE invoices SET amount_paid = (SELECT ROUND(COALESCE(SUM(amount), 0), 2) FROM payments ' +
      'WHERE invoice_id = ? AND user_id = ?), updated_at = ? WHERE id = ? AND user_id = ?',
    params: [documentId, ctx.userId, nowIso(), documentId, ctx.userId],
  };
}

export async function recalcPaid(ctx: DataContext, documentId: string): Promise<void> {
  const { sql, params } = recalcStatement(ctx, documentId);
  await ctx.db.execute(sql, params);
}

async function payableInvoice(ctx: DataContext, documentId: string): Promise<InvoiceDoc> {
  const doc = await getInvoice(ctx, documentId);
  if (!doc) throw new AppError('Invoice not found.');
  if (doc.doc_type === 'credit_note')
    throw new AppError('Payments are recorded on the credited invoice, not on a credit note.');
  if (doc.doc_type !== 'invoice')
    throw new AppError('Payments can only be recorded on invoices, not quotations.');
  return doc;
}

function dateAndMethod(input: PaymentInput): { date: string; method: string } {
  const date = input.date ?? '';
  if (!DATE_PATTERN.test(date)) throw new AppError('Payment date is required.', 'date');
  const method = input.method ?? '';
  if (!(PAYMENT_METHODS as readonly string[]).includes(method))
    throw new AppError('Choose a payment method.', 'method');
  return { date, method };
}

/** What credit notes left owed back to the client: 0 unless the invoice was credited and more was paid than remains. */
export function refundDue(doc: InvoiceDoc): number {
  if (!(toCents(doc.credited) > 0)) return 0;
  return Math.max(0, -toCents(balanceDue(doc))) / 100;
}

export async function addPayment(
  ctx: DataContext,
  documentId: string,
  input: PaymentInput,
): Promise<InvoiceDoc> {
  const doc = await payableInvoice(ctx, documentId);
  const amount = roundMoney(readNumber(input.amount));
  const problem = validatePaymentAmount(balanceDue(doc), amount, {
    isAdjustment: Boolean(input.is_adjustment),
    note: input.note ?? '',
  });
  if (problem) throw new AppError(problem, 'amount');
  const { date, method } = dateAndMethod(input);

  // The payment, the state change and the new sum land together or not at all,
  // so `amount_paid` never disagrees with the stored payments.
  const statements: Statement[] = [
    insertStatement('payments', {
      id: newId(),
      user_id: ctx.userId,
      invoice_id: doc.id,
      amount,
      date,
      method,
      reference: cleanText(input.reference, 200),
      note: cleanText(input.note, 500),
      is_adjustment: input.is_adjustment ? 1 : 0,
      created_at: nowIso(),
      is_refund: 0,
    }),
  ];
  if (doc.state === 'Draft') {
    statements.push({
      sql: "UPDATE invoices SET state = 'Sent' WHERE id = ? AND user_id = ?",
      params: [doc.id, ctx.userId],
    });
  }
  statements.push(recalcStatement(ctx, doc.id));
  await ctx.db.batch(statements);
  return (await getInvoice(ctx, doc.id)) as InvoiceDoc;
}

/**
 * Pays back what a credit note left owed: stored as a payment of the negative
 * amount marked as a refund, so the paid sum and the balance both come back
 * to what the client is owed. The amount is entered as a positive figure.
 */
export async function addRefund(
  ctx: DataContext,
  documentId: string,
  input: PaymentInput,
): Promise<InvoiceDoc> {
  const doc = await payableInvoice(ctx, documentId);
  const due = refundDue(doc);
  if (due === 0) throw new AppError('Nothing is owed back on this invoice.');
  const amount = roundMoney(readNumber(input.amount));
  if (!(toCents(amount) > 0))
    throw new AppError('Refund amount must be greater than zero.', 'amount');
  if (toCents(amount) > toCents(due)) {
    throw new AppError(
      `Refund cannot exceed the refund due (${(toCents(due) / 100).toFixed(2)}).`,
      'amount',
    );
  }
  const { date, method } = dateAndMethod(input);
  await ctx.db.batch([
    insertStatement('payments', {
      id: newId(),
      user_id: ctx.userId,
      invoice_id: doc.id,
      amount: -amount,
      date,
      method,
      reference: cleanText(input.reference, 200),
      note: cleanText(input.note, 500),
      is_adjustment: 0,
      created_at: nowIso(),
      is_refund: 1,
    }),
    recalcStatement(ctx, doc.id),
  ]);
  return (await getInvoice(ctx, doc.id)) as InvoiceDoc;
}

export async function deletePayment(ctx: DataContext, paymentId: string): Promise<void> {
  const rows = await ctx.db.select<PaymentRow>(
    'SELECT * FROM payments WHERE id = ? AND user_id = ?',
    [paymentId, ctx.userId],
  );
  const payment = rows[0];
  if (!payment) return;
  // A refund pays back money received; without that money it would leave the invoice paid less than nothing.
  const left = await ctx.db.select<{ cents: number }>(
    'SELECT COALESCE(SUM(ROUND(amount * 100)), 0) AS cents FROM payments WHERE invoice_id = ? AND user_id = ? AND id <> ?',
    [payment.invoice_id, ctx.userId, payment.id],
  );
  if (!payment.is_refund && Number(left[0]?.cents ?? 0) < 0) {
    throw new AppError('This payment was refunded. Delete the refund first.');
  }
  await ctx.db.batch([
    { sql: 'DELETE FROM payments WHERE id = ? AND user_id = ?', params: [payment.id, ctx.userId] },
    recalcStatement(ctx, payment.invoice_id),
  ]);
}

/** The newest payments first; `since` (YYYY-MM-DD) leaves out those dated before it. */
export async function listPayments(
  ctx: DataContext,
  limit: number = DEFAULT_PAYMENT_LIMIT,
  since: string = '',
): Promise<PaymentRegisterRow[]> {
  return ctx.db.select<PaymentRegisterRow>(
    'SELECT p.*, i.number AS number, i.client_name AS client_name, i.currency AS currency ' +
      'FROM payments p JOIN invoices i ON i.id = p.invoice_id AND i.user_id = p.user_id ' +
      'WHERE p.user_id = ? AND p.date >= ? ORDER BY p.date DESC, p.created_at DESC LIMIT CAST(? AS INTEGER)',
    [ctx.userId, since, limit],
  );
}
