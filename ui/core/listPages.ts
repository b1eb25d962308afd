import type { SqlValue } from '../platform';
import { CREDITED_COLUMN } from './creditNotes';
import {
  DOCUMENT_COLUMN_NAMES,
  DOCUMENT_COLUMNS,
  DOCUMENT_ORDER,
  type DocumentListRow,
  type PaymentListRow,
} from './listQueries';
import type { DataContext } from './statements';
import type { DocType } from './types';

// The list screens ask SQLite for what they show: one page of rows in list
// order, how many rows match, and the sums, instead of reading ten years of
// documents and payments to filter them in the page.

/** Whole cents of a stored amount, as the page's toCents gives them for amounts stored in cents. */
export const cents = (column: string): string => `ROUND(${column} * 100)`;

/**
 * The page's payment status of an invoice row with a `credited` column, the
 * due date compared with the `today` parameter bound where `?` stands.
 */
export const PAYMENT_STATUS_SQL =
  `CASE WHEN ${cents('credited')} > 0 AND ${cents('credited')} >= ${cents('grand_total')} THEN 'Credited' ` +
  `WHEN ${cents('grand_total')} - ${cents('amount_paid')} - ${cents('credited')} <= 0 THEN 'Paid' ` +
  "WHEN COALESCE(due_date, '') <> '' AND due_date < ? THEN 'Overdue' " +
  "WHEN amount_paid > 0 THEN 'Partially Paid' ELSE 'Unpaid' END";

/** What the status filter compares with: drafts first, else the payment status. */
const FILTER_STATUS_SQL = `CASE WHEN state = 'Draft' THEN 'Draft' ELSE ${PAYMENT_STATUS_SQL} END`;

/** Conditions joined with AND (empty when there are none) and their parameters in order. */
interface Where {
  sql: string;
  params: SqlValue[];
}

/**
 * The conditions of a toolbar: the search term (lower-cased by the page) in
 * any of `searched`, each field lowered by js_lower, the SQL service's copy of
 * the page's own rules (SQLite's lower() stops at ASCII); then each
 * `[condition, value]` whose value the user set.
 */
function toolbarConditions(
  search: string,
  searched: readonly string[],
  set: readonly [string, string][],
): Where {
  const where: string[] = [];
  const params: SqlValue[] = [];
  const term = searchTerm(search);
  if (term !== '') {
    where.push(`(${searched.map((field) => `instr(js_lower(${field}), ?) > 0`).join(' OR ')})`);
    params.push(...searched.map(() => term));
  }
  for (const [condition, value] of set) {
    if (value === '') continue;
    where.push(condition);
    params.push(value);
  }
  return { sql: where.join(' AND '), params };
}

/** The search box's text as the page compares it: trimmed and lower-cased. */
export const searchTerm = (search: string): string => search.trim().toLowerCase();

/** A document list's toolbar as the user set it. */
export interface DocumentQuery {
  docType: DocType;
  /** As typed; trimmed and lower-cased here. */
  search: string;
  /** Empty, a payment status or "Draft". */
  status: string;
  currency: string;
  from: string;
  to: string;
  /** The date overdue is measured against (YYYY-MM-DD). */
  today: string;
}

export interface DocumentPage {
  /** The first rows in list order (all of them without a limit). */
  rows: DocumentListRow[];
  /** How many rows match in all. */
  count: number;
}

/**
 * The documents of one kind that match the query, as a subquery with
 * `credited`; read in list order when `ordered`.
 */
function matchingDocuments(
  ctx: DataContext,
  q: DocumentQuery,
  columns: string,
  ordered = false,
): Where {
  const toolbar = toolbarConditions(
    q.search,
    ['number', 'client_name', "COALESCE(client_company, '')"],
    [
      ['currency = ?', q.currency],
      ['issue_date >= ?', q.from],
      ['issue_date <= ?', q.to],
    ],
  );
  const where = ['user_id = ?', 'doc_type = ?', ...(toolbar.sql ? [toolbar.sql] : [])];
  const params: SqlValue[] = [ctx.userId, q.docType, ...toolbar.params];
  let sql = `SELECT ${columns} FROM invoices WHERE ${where.join(' AND ')}${ordered ? ` ${DOCUMENT_ORDER}` : ''}`;
  if (q.status !== '') {
    sql = `SELECT * FROM (${sql}) WHERE ${FILTER_STATUS_SQL} = ?`;
    params.push(q.today, q.status);
  }
  return { sql, params };
}

/** One page of a document list and the number of matches; `limit` null reads every match. */
export async function documentPage(
  ctx: DataContext,
  q: DocumentQuery,
  limit: number | null,
): Promise<DocumentPage> {
  // The status needs every match's credit notes summed; the count alone needs nothing else.
  // A search reads every document's texts from its row: in list order those
  // rows come as they were written, one page after another, where another
  // index of the kind would hop between them.
  const counted = matchingDocuments(
    ctx,
    q,
    q.status === '' ? 'id' : `grand_total, amount_paid, due_date, state, ${CREDITED_COLUMN}`,
    searchTerm(q.search) !== '',
  );
  const listed = matchingDocuments(ctx, q, `${DOCUMENT_COLUMNS}, created_at`);
  // One request: each request costs the page a few milliseconds of its own,
  // which a search keystroke feels. SQLite counts once for the statement
  // (the count depends on no row), and the count comes with every row, so
  // no rows means no matches (the screens ask for at least one).
  const withCount = await ctx.db.select<DocumentListRow & { matches: number }>(
    `SELECT ${DOCUMENT_COLUMN_NAMES}, (SELECT COUNT(*) FROM (${counted.sql})) AS matches ` +
      `FROM (${listed.sql}) ${DOCUMENT_ORDER}` +
      (limit === null ? '' : ' LIMIT CAST(? AS INTEGER)'),
    [...counted.params, ...listed.params, ...(limit === null ? [] : [limit])],
  );
  const count = withCount[0]?.matches ?? 0;
  const rows = withCount.map(({ matches: _, ...row }) => row);
  return { rows, count };
}

/** A currency of the account's documents: how it ranks by its newest document, and its invoices. */
export interface CurrencyPosition {
  currency: string;
  /**
   * Where its newest document falls among the newest documents of each
   * currency and kind, in list order (from 1): ordering by it orders the
   * currencies as their first documents come in the list.
   */
  first: number;
  /** Its invoices, drafts included. */
  invoices: number;
  /** The same for its newest invoice, among the newest of each currency and kind; null without invoices. */
  first_invoice: number | null;
}

/** The currencies of the account's documents (of one kind if given), newest first. */
export async function currencyPositions(
  ctx: DataContext,
  docType?: DocType,
): Promise<CurrencyPosition[]> {
  // Numbering every document to find each currency's first sorts them all;
  // the index hands over each currency and kind's newest document in one
  // step, and only those few are numbered.
  return ctx.db.select<CurrencyPosition>(
    'WITH kinds AS (SELECT currency, doc_type, COUNT(*) AS n, ' +
      '(SELECT d.id FROM invoices d WHERE d.user_id = i.user_id AND d.doc_type = i.doc_type AND d.currency = i.currency ' +
      `${DOCUMENT_ORDER.replace(/(\w+) DESC/g, 'd.$1 DESC')} LIMIT 1) AS newest ` +
      `FROM invoices i WHERE user_id = ?${docType ? ' AND doc_type = ?' : ''} GROUP BY doc_type, currency), ` +
      `ranked AS (SELECT kinds.currency, kinds.doc_type, n, ROW_NUMBER() OVER (${DOCUMENT_ORDER}) AS r ` +
      'FROM kinds JOIN invoices ON invoices.id = kinds.newest) ' +
      "SELECT currency, MIN(r) AS first, SUM(CASE WHEN doc_type = 'invoice' THEN n ELSE 0 END) AS invoices, " +
      "MIN(CASE WHEN doc_type = 'invoice' THEN r END) AS first_invoice FROM ranked GROUP BY currency ORDER BY first",
    docType ? [ctx.userId, docType] : [ctx.userId],
  );
}

/** The payments register's toolbar. */
export interface PaymentQuery {
  search: string;
  method: string;
  from: string;
  to: string;
}

/** A currency's payments among the register's matches. */
export interface ReceivedCents {
  currency: string;
  /** Their sum in whole cents. */
  cents: number;
  count: number;
}

const PAYMENT_ORDER = 'ORDER BY date DESC, created_at DESC, id DESC';

/** The account's payments with their documents' numbers, clients and currencies. */
const REGISTER =
  'SELECT p.id, p.invoice_id, p.amount, p.date, p.method, p.reference, p.is_adjustment, p.is_refund, ' +
  'p.created_at, i.number AS number, i.client_name AS client_name, i.currency AS currency ' +
  'FROM payments p JOIN invoices i ON i.id = p.invoice_id AND i.user_id = p.user_id WHERE p.user_id = ?';

const PAYMENT_COLUMN_NAMES =
  'id, invoice_id, amount, date, method, reference, is_adjustment, is_refund, number, client_name, currency';

function paymentToolbar(q: PaymentQuery): Where {
  return toolbarConditions(
    q.search,
    ['number', 'client_name', "COALESCE(reference, '')"],
    [
      ['method = ?', q.method],
      ['date >= ?', q.from],
      ['date <= ?', q.to],
    ],
  );
}

/**
 * The register's matches: those of the toolbar among the newest `limit`
 * payments. The bound on the newest `limit` is looked up only when the
 * account has more payments than that.
 */
function newestMatches(ctx: DataContext, q: PaymentQuery, limit: number): Where {
  const toolbar = paymentToolbar(q);
  return {
    sql:
      `SELECT * FROM (${REGISTER}) ` +
      'WHERE ((SELECT COUNT(*) FROM payments WHERE user_id = ?) <= CAST(? AS INTEGER) ' +
      `OR (date, created_at, id) >= (SELECT date, created_at, id FROM (${REGISTER}) ${PAYMENT_ORDER} ` +
      'LIMIT 1 OFFSET CAST(? AS INTEGER) - 1))' +
      (toolbar.sql ? ` AND ${toolbar.sql}` : ''),
    params: [ctx.userId, ctx.userId, limit, ctx.userId, limit, ...toolbar.params],
  };
}

/**
 * The first `shown` matches among the newest `limit` payments, in register
 * order. The index hands the payments over in that order, so SQLite stops at
 * the last one drawn.
 */
export async function paymentRows(
  ctx: DataContext,
  q: PaymentQuery,
  limit: number,
  shown: number,
): Promise<PaymentListRow[]> {
  const matches = newestMatches(ctx, q, limit);
  return ctx.db.select<PaymentListRow>(
    `SELECT ${PAYMENT_COLUMN_NAMES} FROM (${matches.sql}) ${PAYMENT_ORDER} LIMIT CAST(? AS INTEGER)`,
    [...matches.params, shown],
  );
}

/**
 * What the matches among the newest `limit` payments add up to per currency,
 * currencies in the order of their newest match.
 */
export async function paymentSums(
  ctx: DataContext,
  q: PaymentQuery,
  limit: number,
): Promise<ReceivedCents[]> {
  const matches = newestMatches(ctx, q, limit);
  // Numbering every match in register order to find each currency's newest
  // sorts them all; the newest date per currency comes with the sums, and only
  // the matches of that one date are read again to settle a tie on it.
  const sameCurrency = (of: string) => `m.currency = ${of}.currency AND m.date = ${of}.newest`;
  return ctx.db.select<ReceivedCents>(
    `WITH m AS NOT MATERIALIZED (${matches.sql}), ` +
      `s AS (SELECT currency, SUM(${cents('amount')}) AS cents, COUNT(*) AS count, MAX(date) AS newest ` +
      'FROM m GROUP BY currency), ' +
      `t AS (SELECT *, (SELECT MAX(created_at) FROM m WHERE ${sameCurrency('s')}) AS newest_at FROM s) ` +
      'SELECT currency, cents, count FROM t ORDER BY newest DESC, newest_at DESC, ' +
      `(SELECT MAX(id) FROM m WHERE ${sameCurrency('t')} AND m.created_at = t.newest_at) DESC`,
    [...matches.params],
  );
}
