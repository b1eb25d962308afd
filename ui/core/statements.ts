import type { Sql, SqlValue } from '../platform';
import { type Row, TABLES, type TableName } from './fields';

// Statements that go into one `batch` are built here before anything is sent.
// Table and column names always come from the program's own constants; only
// values travel as parameters.

export interface Statement {
  sql: string;
  params: SqlValue[];
}

/** What every part of the data service is bound to: the database and one account. */
export interface DataContext {
  readonly db: Sql;
  readonly userId: string;
}

const COLUMN_NAMES = new Map(
  Object.entries(TABLES).map(([table, described]) => [table, Object.keys(described.columns)]),
);

/** Every column of a table in table order. */
function tableColumns(table: TableName): readonly string[] {
  const columns = COLUMN_NAMES.get(table);
  if (!columns) throw new Error(`Unknown table: ${String(table)}`);
  return columns;
}

/**
 * Names are spliced into the statement text, so each one must be the
 * program's own: anything that is not a column of the table is refused
 * before a statement is built.
 */
function checkedColumns(table: TableName, record: Record<string, unknown>): string[] {
  const known = tableColumns(table);
  const columns = Object.keys(record);
  for (const column of columns) {
    if (!known.includes(column)) throw new Error(`Unknown column: ${table}.${column}`);
  }
  return columns;
}

/** One INSERT naming the record's columns in the record's order; an empty record takes every default. */
export function insertStatement(table: TableName, record: Record<string, unknown>): Statement {
  const columns = checkedColumns(table, record);
  if (columns.length === 0) return { sql: `INSERT INTO ${table} DEFAULT VALUES`, params: [] };
  const marks = columns.map(() => '?').join(', ');
  return {
    sql: `INSERT INTO ${table} (${columns.join(', ')}) VALUES (${marks})`,
    params: columns.map((c) => bindable(record[c])),
  };
}

const fullRowTexts = new Map<TableName, string>();

/**
 * One INSERT of every column of the table in table order, values taken from
 * the record by column name. All rows of a table share the text, so the
 * database service prepares it once for a whole restore.
 */
export function fullRowInsert(table: TableName, record: Record<string, unknown>): Statement {
  return { sql: fullRowText(table), params: tableColumns(table).map((c) => bindable(record[c])) };
}

/** The text of fullRowInsert, for callers that put the values in table order themselves. */
export function fullRowText(table: TableName): string {
  let sql = fullRowTexts.get(table);
  if (sql === undefined) {
    const columns = tableColumns(table);
    sql = `INSERT INTO ${table} (${columns.join(', ')}) VALUES (${columns.map(() => '?').join(', ')})`;
    fullRowTexts.set(table, sql);
  }
  return sql;
}

/** One UPDATE setting the record's columns in order, then the condition's parameters. */
export function updateStatement(
  table: TableName,
  record: Record<string, unknown>,
  where: string,
  whereParams: SqlValue[],
): Statement {
  const columns = checkedColumns(table, record);
  return {
    sql: `UPDATE ${table} SET ${columns.map((c) => `${c} = ?`).join(', ')} WHERE ${where}`,
    params: [...columns.map((c) => bindable(record[c])), ...whereParams],
  };
}

/** Every row of the account in a table, in an order that is the program's own text. */
export function ownRows<T extends TableName>(
  ctx: DataContext,
  table: T,
  orderBy: string,
): Promise<Row<T>[]> {
  return ctx.db.select<Row<T>>(`SELECT * FROM ${table} WHERE user_id = ? ORDER BY ${orderBy}`, [
    ctx.userId,
  ]);
}

/**
 * The account's row of a table with this id (or only the named columns of
 * it), null when there is none or no id was given.
 */
export async function ownRow<T extends TableName, R = Row<T>>(
  ctx: DataContext,
  table: T,
  id: string | null | undefined,
  columns = '*',
): Promise<R | null> {
  if (!id) return null;
  const rows = await ctx.db.select<R>(
    `SELECT ${columns} FROM ${table} WHERE id = ? AND user_id = ?`,
    [id, ctx.userId],
  );
  return rows[0] ?? null;
}

/**
 * Absent values bind as NULL. Anything else goes as it is: the database
 * service turns flags, lists and objects into their JSON text itself.
 */
function bindable(value: unknown): SqlValue {
  return (value === undefined ? null : value) as SqlValue;
}
