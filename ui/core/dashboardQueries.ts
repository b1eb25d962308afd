import { CREDIT_SUMS_JOIN, JOINED_CREDITED } from './creditNotes';
import { cents, PAYMENT_STATUS_SQL } from './listPages';
import {
  DOCUMENT_COLUMN_NAMES,
  DOCUMENT_COLUMNS,
  DOCUMENT_ORDER,
  JOINED_DOCUMENT_COLUMNS,
  type DocumentListRow,
} from './listQueries';
import type { DataContext } from './statements';

// The dashboard's figures summed by SQLite for the shown currency, so opening
// it reads a handful of rows whatever the size of the account.

/** The issued invoices in one currency, with what credit notes took off each. */
const COUNTED =
  `SELECT grand_total, amount_paid, due_date, issue_date, created_at, id, ${JOINED_CREDITED} ` +
  `FROM invoices ${CREDIT_SUMS_JOIN} WHERE user_id = ? AND doc_type = 'invoice' AND state <> 'Draft' AND currency = ?`;

/** Sums over the counted invoices in whole cents. */
export interface InvoiceSums {
  count: number;
  /** Invoiced net of credit notes. */
  total: number;
  /** Paid, each invoice counted up to what it is worth after credit notes. */
  paid: number;
  /** Still owed on invoices that are not overdue. */
  pending: number;
  /** Still owed on overdue invoices. */
  overdue: number;
  overdue_count: number;
}

export async function invoiceSums(
  ctx: DataContext,
  currency: string,
  today: string,
): Promise<InvoiceSums> {
  const net = `(${cents('grand_total')} - ${cents('credited')})`;
  const open = `MAX(0, ${net} - ${cents('amount_paid')})`;
  const [row] = await ctx.db.select<InvoiceSums>(
    `SELECT COUNT(*) AS count, COALESCE(SUM(${net}), 0) AS total, ` +
      `COALESCE(SUM(MAX(0, MIN(${cents('amount_paid')}, ${net}))), 0) AS paid, ` +
      `COALESCE(SUM(CASE WHEN overdue THEN 0 ELSE ${open} END), 0) AS pending, ` +
      `COALESCE(SUM(CASE WHEN overdue THEN ${open} ELSE 0 END), 0) AS overdue, ` +
      'COALESCE(SUM(overdue), 0) AS overdue_count ' +
      `FROM (SELECT *, (${PAYMENT_STATUS_SQL}) = 'Overdue' AS overdue FROM (${COUNTED}))`,
    [today, ctx.userId, ctx.userId, currency],
  );
  return row;
}

/** One month's sums in whole cents; `month` is YYYY-MM. */
export interface MonthCents {
  month: string;
  invoiced: number;
  received: number;
}

/**
 * Invoiced (issued invoices less every credit note, each in its own month) and
 * received per month from `first` to `last` (YYYY-MM), months without either
 * left out. Received counts the newest `paymentLimit` payments from `first` on.
 */
export async function monthSums(
  ctx: DataContext,
  currency: string,
  first: string,
  last: string,
  paymentLimit: number,
): Promise<MonthCents[]> {
  return ctx.db.select<MonthCents>(
    'SELECT month, SUM(invoiced) AS invoiced, SUM(received) AS received FROM (' +
      `SELECT substr(issue_date, 1, 7) AS month, CASE WHEN doc_type = 'credit_note' THEN -${cents('grand_total')} ` +
      `ELSE ${cents('grand_total')} END AS invoiced, 0 AS received FROM invoices ` +
      // The kinds listed apart let the index of kind and currency find the rows.
      "WHERE user_id = ? AND doc_type IN ('invoice', 'credit_note') AND currency = ? " +
      "AND (doc_type = 'credit_note' OR state <> 'Draft') " +
      // The first clause lets the index find the months; the second matches what the months' keys match.
      'AND issue_date >= ? AND substr(issue_date, 1, 7) BETWEEN ? AND ? ' +
      `UNION ALL SELECT substr(date, 1, 7), 0, ${cents('amount')} FROM (` +
      'SELECT p.date, p.amount, i.currency FROM payments p JOIN invoices i ON i.id = p.invoice_id AND i.user_id = p.user_id ' +
      'WHERE p.user_id = ? AND p.date >= ? ORDER BY p.date DESC, p.created_at DESC, p.id DESC LIMIT CAST(? AS INTEGER)) ' +
      'WHERE currency = ? AND substr(date, 1, 7) <= ?) GROUP BY month ORDER BY month',
    [
      ctx.userId,
      currency,
      first,
      first,
      last,
      ctx.userId,
      `${first}-01`,
      paymentLimit,
      currency,
      last,
    ],
  );
}

/** The overdue invoices in one currency, most overdue first, the larger balance first on a tie. */
export async function overdueRows(
  ctx: DataContext,
  currency: string,
  today: string,
  limit: number,
): Promise<DocumentListRow[]> {
  return ctx.db.select<DocumentListRow>(
    `SELECT ${DOCUMENT_COLUMN_NAMES} FROM (SELECT ${JOINED_DOCUMENT_COLUMNS}, created_at FROM invoices ` +
      `${CREDIT_SUMS_JOIN} WHERE user_id = ? AND doc_type = 'invoice' AND state <> 'Draft' AND currency = ? ` +
      "AND COALESCE(due_date, '') <> '' AND due_date < ?) " +
      `WHERE (${PAYMENT_STATUS_SQL}) = 'Overdue' ` +
      `ORDER BY due_date ASC, ${cents('grand_total')} - ${cents('amount_paid')} - ${cents('credited')} DESC, ` +
      `${DOCUMENT_ORDER.replace('ORDER BY ', '')} LIMIT CAST(? AS INTEGER)`,
    [ctx.userId, ctx.userId, currency, today, today, limit],
  );
}

/** The newest invoices (drafts too), in list order. */
export async function recentInvoiceRows(
  ctx: DataContext,
  limit: number,
): Promise<DocumentListRow[]> {
  return ctx.db.select<DocumentListRow>(
    `SELECT ${DOCUMENT_COLUMNS} FROM invoices WHERE user_id = ? AND doc_type = 'invoice' ` +
      `${DOCUMENT_ORDER} LIMIT CAST(? AS INTEGER)`,
    [ctx.userId, limit],
  );
}
