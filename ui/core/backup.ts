import { AppError } from './errors';
import { nowIso } from './dates';
import { newId } from './text';
import type { ClientRow, InvoiceItemRow, InvoiceRow, PaymentRow, SettingsRow } from './types';
import { type DataContext, type Statement, fullRowText } from './statements';
import { COLUMN_DEFAULTS, TABLE_COLUMNS, type TableName } from './schema';
import { checkRestoredRow, checkRestoredValue } from './restoreValues';
import { type EntryCheck, FILE_CHANGED, StreamedList, readBackupFile } from './backupText';
import type { BatchOptions, SqlValue, StatementSequence } from '../platform';
import {
  checkSettings,
  getSettings,
  listClients,
  pickSettings,
  settingsUpdate,
} from './settingsClients';
import {
  exportSavedRecurring,
  restoreSavedRecurring,
  type SavedRecurringMembers,
} from './backupSavedRecurring';
import {
  type CreditMembers,
  clearCreditMembers,
  exportCreditMembers,
  restoreCreditMembers,
} from './backupCredit';

export const BACKUP_APP = 'invoice-generator';

/** The newest backup format this program writes and reads. */
export const BACKUP_VERSION = 2;

export const NEWER_BACKUP = 'This backup was made by a newer version of the program.';

/** A backup document, members in the order they are written; later members after the first five. */
export interface BackupDocument extends SavedRecurringMembers, CreditMembers {
  app: typeof BACKUP_APP;
  version: typeof BACKUP_VERSION;
  exported_at: string;
  settings: SettingsRow;
  clients: ClientRow[];
  invoices: InvoiceRow[];
  items: InvoiceItemRow[];
  payments: PaymentRow[];
}

export interface RestoreResult {
  clients: number;
  invoices: number;
  payments: number;
}

const NOT_A_BACKUP = 'This file is not an Invoice Generator backup.';

/**
 * About this many characters of rows per reply. The page parses a reply in
 * one go, and a parse longer than a few tens of milliseconds is felt as a
 * frozen screen while the automatic backup runs.
 */
const PAGE_CHARS = 250_000;
/** What a document row is reckoned to take besides its logo, and an item or payment row. */
const DOCUMENT_CHARS = 4000;
const SMALL_ROW_CHARS = 500;

/**
 * The account's rows of `table`, `perPage` at a time in the order of
 * (`orderColumn`, insertion), which the account's index on that column gives
 * without a sort; `each` gets every page and the bounds of its keys.
 */
async function pagedRows<T extends object>(
  ctx: DataContext,
  table: 'invoices' | 'payments',
  orderColumn: 'issue_date' | 'date',
  perPage: number,
  each?: (page: T[], from: [string, number], to: [string, number]) => Promise<void>,
): Promise<T[]> {
  const rows: T[] = [];
  let after: [string, number] = ['', -1];
  for (;;) {
    const page = await ctx.db.select<T & { page_key: number; page_order: string }>(
      `SELECT rowid AS page_key, ${orderColumn} AS page_order, * FROM ${table} ` +
        `WHERE user_id = ? AND (${orderColumn}, rowid) > (?, ?) ORDER BY ${orderColumn}, rowid LIMIT ?`,
      [ctx.userId, after[0], after[1], perPage],
    );
    const from = after;
    const columns = page.map(({ page_key: key, page_order: order, ...row }) => {
      after = [order, key];
      return row as unknown as T;
    });
    for (const row of columns) rows.push(row);
    if (each && columns.length > 0) await each(columns, from, after);
    if (page.length < perPage) return rows;
  }
}

/**
 * The account's documents in the order the account's index gives them (issue
 * date, then insertion), each page followed by its documents' items. Each
 * document carries its own copy of the logo, so one reply of them all can run
 * to hundreds of megabytes, and parsing it would freeze the page for seconds.
 */
async function documentsAndItems(
  ctx: DataContext,
): Promise<{ invoices: InvoiceRow[]; items: InvoiceItemRow[] }> {
  const [size] = await ctx.db.select<{ logo: number | null }>(
    'SELECT max(length(biz_logo)) AS logo FROM invoices WHERE user_id = ?',
    [ctx.userId],
  );
  const perPage = Math.max(
    1,
    Math.min(500, Math.floor(PAGE_CHARS / ((size?.logo ?? 0) + DOCUMENT_CHARS))),
  );
  const items: InvoiceItemRow[] = [];
  const invoices = await pagedRows<InvoiceRow>(
    ctx,
    'invoices',
    'issue_date',
    perPage,
    async (_page, from, to) => {
      const rows = await ctx.db.select<InvoiceItemRow>(
        'SELECT i.* FROM invoices d JOIN invoice_items i ON i.invoice_id = d.id WHERE d.user_id = ? ' +
          'AND (d.issue_date, d.rowid) > (?, ?) AND (d.issue_date, d.rowid) <= (?, ?)',
        [ctx.userId, from[0], from[1], to[0], to[1]],
      );
      for (const row of rows) items.push(row);
    },
  );
  return { invoices, items };
}

export async function exportData(ctx: DataContext): Promise<BackupDocument> {
  const { invoices, items } = await documentsAndItems(ctx);
  return {
    app: BACKUP_APP,
    version: BACKUP_VERSION,
    exported_at: nowIso(),
    settings: await getSettings(ctx),
    clients: await listClients(ctx),
    invoices,
    items,
    payments: await pagedRows<PaymentRow>(
      ctx,
      'payments',
      'date',
      Math.floor(PAGE_CHARS / SMALL_ROW_CHARS),
    ),
    ...(await exportSavedRecurring(ctx)),
    ...(await exportCreditMembers(ctx)),
  };
}

type FileRow = Record<string, unknown>;

function isRecord(value: unknown): value is FileRow {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** Rows in order, `length` of them: parsed, or a list of the file read again as it is gone through. */
type FileRows = readonly FileRow[] | StreamedList;

function isList(value: unknown): boolean {
  return Array.isArray(value) || value instanceof StreamedList;
}

/**
 * A list of row objects, as the file reader gives it; a missing member counts
 * as an empty list, anything else refuses the file.
 */
function heldRows(value: unknown, missingAllowed: boolean): FileRows {
  if (value === undefined && missingAllowed) return [];
  if (value instanceof StreamedList && value.allObjects) return value;
  if (!Array.isArray(value) || !value.every(isRecord)) throw new AppError(NOT_A_BACKUP);
  return value;
}

/** A list of row objects, parsed: for the members that are a few rows at most. */
function rowList(value: unknown, missingAllowed: boolean): FileRow[] {
  const rows = heldRows(value, missingAllowed);
  if (!Array.isArray(rows)) throw new AppError(NOT_A_BACKUP);
  return rows as FileRow[];
}

/**
 * Every column of the row's table in table order: the override, else the
 * row's member, else the column's default. The program's column list drives
 * the lookup, so a member that is not a column never reaches a statement, and
 * every row of a table makes the same statement text, which the database
 * service prepares once and reuses. An older file lacking a newer column gets
 * what the database would give it.
 */
function rowValues(row: FileRow, table: TableName, overrides: FileRow): FileRow {
  const defaults = COLUMN_DEFAULTS[table];
  const values: FileRow = {};
  for (const column of TABLE_COLUMNS[table]) {
    if (Object.prototype.hasOwnProperty.call(overrides, column)) {
      values[column] = overrides[column];
    } else if (Object.prototype.hasOwnProperty.call(row, column) && row[column] !== undefined) {
      values[column] = row[column];
    } else {
      values[column] = defaults[column];
    }
  }
  return values;
}

/** A column's value as the file has it, else the column's default. */
function fileValue(row: FileRow, column: string, defaults: FileRow): unknown {
  return Object.prototype.hasOwnProperty.call(row, column) && row[column] !== undefined
    ? row[column]
    : defaults[column];
}

/**
 * Every value of the row checked as its table's INSERT would send it (the
 * file's, else the column's default): a file with a value the database cannot
 * keep is refused while nothing has changed.
 */
function checkRow(table: TableName, row: FileRow, index: number): void {
  const defaults = COLUMN_DEFAULTS[table];
  for (const column of TABLE_COLUMNS[table]) {
    checkRestoredValue(table, index, column, fileValue(row, column, defaults));
  }
}

/** The rows' first refusal, before anything is sent; a streamed list's was found as the file was read. */
function checkRows(table: TableName, rows: FileRows): void {
  if (rows instanceof StreamedList) {
    if (rows.refusal !== undefined) throw rows.refusal;
    return;
  }
  for (const [index, row] of rows.entries()) checkRow(table, row, index);
}

/** The tables whose rows a file read streams, by the file's member names. */
const STREAMED: Readonly<Record<string, TableName>> = {
  clients: 'clients',
  invoices: 'invoices',
  items: 'invoice_items',
  payments: 'payments',
};

/**
 * Reads a picked backup file without keeping its rows: the rows of its
 * clients, documents, items and payments are checked as they are read and
 * read again from the file when they are restored (see `StreamedList`).
 * Rejects with a SyntaxError when the file is not JSON.
 */
export function readBackup(file: Blob, readBytes?: number): Promise<unknown> {
  return readBackupFile(file, {
    readBytes,
    streamed: (member): EntryCheck | undefined => {
      const table = Object.prototype.hasOwnProperty.call(STREAMED, member)
        ? STREAMED[member]
        : undefined;
      if (!table) return undefined;
      return (entry, index) => {
        if (isRecord(entry)) checkRow(table, entry, index);
      };
    },
  });
}

/**
 * The INSERT of a file's checked row: each column's value as the file has it
 * (else the column's default), then the overrides in their columns' places.
 */
function restoredInsert(table: TableName, row: FileRow, overrides: FileRow): Statement {
  const defaults = COLUMN_DEFAULTS[table];
  const columns = TABLE_COLUMNS[table];
  const params: SqlValue[] = [];
  for (const column of columns) params.push((fileValue(row, column, defaults) ?? null) as SqlValue);
  for (const [column, value] of Object.entries(overrides)) {
    const at = columns.indexOf(column);
    if (at >= 0) params[at] = (value ?? null) as SqlValue;
  }
  return { sql: fullRowText(table), params };
}

/** A table's rows and the values a restore puts in place of the file's (new ids, this account). */
type RowsOf = readonly [TableName, FileRows, (row: FileRow) => FileRow];

/**
 * The statements `before`, then an INSERT per row of each table in turn,
 * each made only when the batch reaches it, then `after`. Rows of a streamed
 * list are read from the file again here, and checked again: a file changed
 * since it was checked must not send what the check would have refused.
 */
function restoreStatements(
  before: readonly Statement[],
  tables: readonly RowsOf[],
  after: readonly Statement[],
): StatementSequence {
  const length =
    before.length + tables.reduce((sum, [, rows]) => sum + rows.length, 0) + after.length;
  async function* made(): AsyncGenerator<Statement> {
    yield* before;
    for (const [table, rows, overrides] of tables) {
      if (rows instanceof StreamedList) {
        let index = 0;
        for await (const row of rows) {
          if (!isRecord(row)) throw new AppError(FILE_CHANGED);
          checkRow(table, row, index++);
          yield restoredInsert(table, row, overrides(row));
        }
      } else {
        for (const row of rows) yield restoredInsert(table, row, overrides(row));
      }
    }
    yield* after;
  }
  return { length, [Symbol.asyncIterator]: made };
}

/**
 * Every id of the file gets a fresh one, the same for every mention, so links
 * stay intact while nothing can collide with rows already in the database.
 */
function idMapper(): (id: unknown) => string | null {
  const map = new Map<string, string>();
  return (id) => {
    if (id === undefined || id === null || id === '') return null;
    const key = String(id);
    let mapped = map.get(key);
    if (!mapped) {
      mapped = newId();
      map.set(key, mapped);
    }
    return mapped;
  };
}

/** What a file holds, read and checked before anyone is asked to replace their data with it. */
export interface CheckedBackup extends RestoreResult {
  /** The file's export time as written, or '' when it names none. */
  exported_at: string;
  rows: {
    clients: FileRows;
    invoices: FileRows;
    items: FileRows;
    payments: FileRows;
    reminders: FileRow[];
    settings: ReturnType<typeof pickSettings>;
  };
}

/** Reads a parsed file as a backup without touching the database; refuses anything else. */
export function checkBackup(doc: unknown): CheckedBackup {
  if (!isRecord(doc) || doc.app !== BACKUP_APP || !isList(doc.clients) || !isList(doc.invoices)) {
    throw new AppError(NOT_A_BACKUP);
  }
  // Refused before anything changes: a later format may mean rows this program would drop.
  if (Number(doc.version) > BACKUP_VERSION) throw new AppError(NEWER_BACKUP);
  const clients = heldRows(doc.clients, false);
  const invoices = heldRows(doc.invoices, false);
  const items = heldRows(doc.items, true);
  const payments = heldRows(doc.payments, true);
  const reminders = rowList(doc.reminders, true);
  // Without settings the account would keep its own beside the file's data.
  if (!isRecord(doc.settings)) throw new AppError(NOT_A_BACKUP);
  const picked = pickSettings(doc.settings);
  checkRestoredRow('settings', 0, picked);
  const settings = checkSettings(picked);
  return {
    exported_at: typeof doc.exported_at === 'string' ? doc.exported_at : '',
    clients: clients.length,
    invoices: invoices.length,
    payments: payments.length,
    rows: { clients, invoices, items, payments, reminders, settings },
  };
}

/**
 * Replaces the account's clients, documents, items and payments with the
 * file's and applies its settings. Everything is checked first and written in
 * one batch, so a file the database refuses part-way leaves the account as it was.
 */
export async function importData(
  ctx: DataContext,
  doc: unknown,
  options: BatchOptions = {},
): Promise<RestoreResult> {
  const { clients, invoices, items, payments, reminders, settings } = checkBackup(doc).rows;
  const mapId = idMapper();
  const later = restoreSavedRecurring(ctx, doc as FileRow, { rowList, rowValues, mapId });
  await getSettings(ctx);

  const user = ctx.userId;
  const statements: Statement[] = [
    ...clearCreditMembers(ctx),
    { sql: 'DELETE FROM payments WHERE user_id = ?', params: [user] },
    {
      sql: 'DELETE FROM invoice_items WHERE invoice_id IN (SELECT id FROM invoices WHERE user_id = ?)',
      params: [user],
    },
    { sql: 'DELETE FROM invoices WHERE user_id = ?', params: [user] },
    { sql: 'DELETE FROM clients WHERE user_id = ?', params: [user] },
    ...later.deletes,
  ];
  const update = settingsUpdate(ctx, settings);
  if (update) statements.push(update);

  // A row that came without an id still needs one of its own to be reachable.
  const ownId = (id: unknown) => mapId(id) ?? newId();
  const tables: RowsOf[] = [
    ['clients', clients, (row) => ({ id: ownId(row.id), user_id: user })],
    [
      'invoices',
      invoices,
      (row) => ({
        id: ownId(row.id),
        client_id: mapId(row.client_id),
        converted_to: mapId(row.converted_to),
        credit_of: mapId(row.credit_of),
        user_id: user,
      }),
    ],
    ['invoice_items', items, (row) => ({ id: newId(), invoice_id: mapId(row.invoice_id) })],
    [
      'payments',
      payments,
      (row) => ({ id: newId(), invoice_id: mapId(row.invoice_id), user_id: user }),
    ],
  ];
  for (const [table, rows] of tables) checkRows(table, rows);
  await ctx.db.batch(
    restoreStatements(statements, tables, [
      ...later.inserts,
      ...restoreCreditMembers(ctx, reminders, mapId, rowValues),
    ]),
    options,
  );
  return { clients: clients.length, invoices: invoices.length, payments: payments.length };
}
