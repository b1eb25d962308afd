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

/**
 * A client as the clients list shows and searches it, with one currency its
 * issued invoices still owe in. A client owing in several currencies comes
 * in as many rows, one after another, the currency of its newest issued
 * invoice first; one owing nothing comes once, without a currency.
 */
export interface ClientListRow {
  id: string;
  name: string;
  company: string;
  email: string;
  phone: string;
  /** Its invoices in every currency, drafts included. */
  invoices: number;
  currency: string | null;
  /** Above 0 where there is a currency: what is owed in it in whole cents. */
  owed_cents: number | null;
}

/**
 * The clients list in one statement: each client's list columns, its invoice
 * count and what it is owed per currency, so the screen reads a few rows per
 * client instead of every client's whole row and a row per client and
 * currency. Sums in whole cents as the page makes them (each amount rounded
 * to cents first), every overpaid invoice counted as owing nothing.
 */
export async function clientListRows(ctx: DataContext): Promise<ClientListRow[]> {
  const owed =
    'MAX(0, ROUND(grand_total * 100) - ROUND(amount_paid * 100) - ROUND(credited * 100))';
  return ctx.db.select<ClientListRow>(
    'WITH totals AS (SELECT client_id, currency, COUNT(*) AS invoices, ' +
      `SUM(CASE WHEN state <> 'Draft' THEN ${owed} ELSE 0 END) AS owed_cents, ` +
      // Fixed-width texts, so the largest is the newest in list order.
      "MAX(CASE WHEN state <> 'Draft' THEN issue_date || created_at || id ELSE '' END) AS newest " +
      `FROM (SELECT client_id, currency, state, grand_total, amount_paid, issue_date, created_at, id, ${JOINED_CREDITED} ` +
      `FROM invoices ${CREDIT_SUMS_JOIN} WHERE user_id = ? AND doc_type = 'invoice' AND client_id IS NOT NULL) ` +
      'GROUP BY client_id, currency), ' +
      'counts AS (SELECT client_id, SUM(invoices) AS invoices FROM totals GROUP BY client_id) ' +
      'SELECT c.id, c.name, c.company, c.email, c.phone, COALESCE(counts.invoices, 0) AS invoices, ' +
      'owing.currency, owing.owed_cents FROM clients c ' +
      'LEFT JOIN counts ON counts.client_id = c.id ' +
      'LEFT JOIN totals owing ON owing.client_id = c.id AND owing.owed_cents > 0 ' +
      // listClients' order, ties as it gives them: it reads the clients in the
      // order of the (user_id, name) index, case kept, then the order they were added.
      'WHERE c.user_id = ? ORDER BY c.name COLLATE NOCASE, c.name, c.rowid, owing.newest DESC',
    [ctx.userId, ctx.userId, ctx.userId],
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
