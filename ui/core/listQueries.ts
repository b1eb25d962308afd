import { CREDIT_SUMS_JOIN, CREDITED_COLUMN, JOINED_CREDITED } from './creditNotes';
import type { DataContext } from './statements';
import type { DocType, InvoiceListRow, PaymentRegisterRow } from './types';

/**
 * What the list screens read of a document: the columns they show, filter,
 * sort and sum. At ten years of documents the whole list row costs twice the
 * transfer and parse time of these, so the screens read only these.
 */
export type DocumentListRow = Pick<
  InvoiceListRow,
  | 'id'
  | 'client_id'
  | 'doc_type'
  | 'number'
  | 'issue_date'
  | 'due_date'
  | 'currency'
  | 'state'
  | 'client_name'
  | 'client_company'
  | 'grand_total'
  | 'amount_paid'
  | 'converted_to'
  | 'credit_of'
  | 'credited'
>;

const STORED_COLUMNS =
  'id, client_id, doc_type, number, issue_date, due_date, currency, state, client_name, client_company, ' +
  'grand_total, amount_paid, converted_to, credit_of';

/** The list row's columns as read from `invoices`. */
export const DOCUMENT_COLUMNS = `${STORED_COLUMNS}, ${CREDITED_COLUMN}`;

/** The same columns with `credited` read from CREDIT_SUMS_JOIN, for statements that read many invoices. */
export const JOINED_DOCUMENT_COLUMNS = `${STORED_COLUMNS}, ${JOINED_CREDITED}`;

/** The same columns' names, to pick them from a subquery that read DOCUMENT_COLUMNS. */
export const DOCUMENT_COLUMN_NAMES = `${STORED_COLUMNS}, credited`;

/**
 * The list order of every screen: newest first. `id` settles documents made in
 * the same millisecond, so two reads of the same rows always agree.
 */
export const DOCUMENT_ORDER = 'ORDER BY issue_date DESC, created_at DESC, id DESC';

export interface DocumentListFilter {
  docType?: DocType;
  clientId?: string;
}

/** The account's documents in list order, narrowed to one kind and/or one client. */
export async function listDocumentRows(
  ctx: DataContext,
  filter: DocumentListFilter = {},
): Promise<DocumentListRow[]> {
  const where = ['user_id = ?'];
  const params: string[] = [ctx.userId];
  if (filter.docType) {
    where.push('doc_type = ?');
    params.push(filter.docType);
  }
  if (filter.clientId) {
    where.push('client_id = ?');
    params.push(filter.clientId);
  }
  return ctx.db.select<DocumentListRow>(
    `SELECT ${DOCUMENT_COLUMNS} FROM invoices WHERE ${where.join(' AND ')} ${DOCUMENT_ORDER}`,
    params,
  );
}

/** The numbers of the invoices the account's credit notes credit, by id. */
export async function creditedNumbers(ctx: DataContext): Promise<Map<string, string>> {
  const rows = await ctx.db.select<{ id: string; number: string }>(
    'SELECT id, number FROM invoices WHERE user_id = ? AND id IN ' +
      "(SELECT credit_of FROM invoices WHERE user_id = ? AND doc_type = 'credit_note' AND credit_of IS NOT NULL)",
    [ctx.userId, ctx.userId],
  );
  return new Map(rows.map((row) => [row.id, row.number]));
}

/** One client's invoices in one currency, summed by SQLite for the clients list. */
export interface ClientCurrencyTotal {
  client_id: string;
  currency: string;
  /** Invoices in this currency, drafts included. */
  invoices: number;
  /** Issued invoices in this currency; their currencies alone are listed as owed. */
  issued: number;
  /** What the issued ones still owe in cents, each overpaid invoice counted as owing nothing. */
  owed_cents: number;
  /** The list position of the newest issued one as sortable text, for the currencies' order. */
  newest: string;
}

/**
 * Sums in whole cents as the page does (each amount rounded to cents first),
 * so ten years of invoices add up without binary drift.
 */
export async function clientCurrencyTotals(ctx: DataContext): Promise<ClientCurrencyTotal[]> {
  return ctx.db.select<ClientCurrencyTotal>(
    'SELECT client_id, currency, COUNT(*) AS invoices, ' +
      "SUM(state <> 'Draft') AS issued, " +
      "SUM(CASE WHEN state <> 'Draft' THEN MAX(0, ROUND(grand_total * 100) - ROUND(amount_paid * 100) - ROUND(credited * 100)) ELSE 0 END) AS owed_cents, " +
      "MAX(CASE WHEN state <> 'Draft' THEN issue_date || created_at || id ELSE '' END) AS newest " +
      `FROM (SELECT client_id, currency, state, grand_total, amount_paid, issue_date, created_at, id, ${JOINED_CREDITED} ` +
      `FROM invoices ${CREDIT_SUMS_JOIN} WHERE user_id = ? AND doc_type = 'invoice' AND client_id IS NOT NULL) ` +
      'GROUP BY client_id, currency',
    [ctx.userId, ctx.userId],
  );
}

/** What the payments register shows, filters and sums of a payment: its note is read only for the export. */
export type PaymentListRow = Omit<PaymentRegisterRow, 'user_id' | 'note' | 'created_at'>;

/** The newest payments first, as `listPayments` orders them, with `id` settling equal times. */
export async function listPaymentRows(ctx: DataContext, limit: number): Promise<PaymentListRow[]> {
  return ctx.db.select<PaymentListRow>(
    'SELECT p.id, p.invoice_id, p.amount, p.date, p.method, p.reference, p.is_adjustment, p.is_refund, ' +
      'i.number AS number, i.client_name AS client_name, i.currency AS currency ' +
      'FROM payments p JOIN invoices i ON i.id = p.invoice_id AND i.user_id = p.user_id ' +
      'WHERE p.user_id = ? ORDER BY p.date DESC, p.created_at DESC, p.id DESC LIMIT CAST(? AS INTEGER)',
    [ctx.userId, limit],
  );
}
