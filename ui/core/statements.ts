import type { Sql, SqlValue } from '../platform';
import { TABLE_COLUMNS, type TableName } from './schema';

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

/** Names are spliced into the text, so anything that is not a column of the table is refused. */
function checkedColumns(table: TableName, record: Record<string, unknown>): string[] {
  const columns = Object.keys(record);
  const known = TABLE_COLUMNS[table];
  for (const column of columns) {
    if (!known.includes(column)) throw new Error(`Unknown column: ${table}.${column}`);
  }
  return columns;
}

/** One INSERT naming the record's columns in the record's order. */
export function insertStatement(table: TableName, record: Record<string, unknown>): Statement {
  const columns = checkedColumns(table, record);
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
  const columns = TABLE_COLUMNS[table];
  let sql = fullRowTexts.get(table);
  if (sql === undefined) {
    sql = `INSERT INTO ${table} (${columns.join(', ')}) VALUES (${columns.map(() => '?').join(', ')})`;
    fullRowTexts.set(table, sql);
  }
  return { sql, params: columns.map((c) => bindable(record[c])) };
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

/**
 * Absent values bind as NULL. Anything else goes as it is: the database
 * service turns flags, lists and objects into their JSON text itself.
 */
function bindable(value: unknown): SqlValue {
  return (value === undefined ? null : value) as SqlValue;
}
