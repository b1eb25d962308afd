import { AppError } from './errors';
import { isStorableNumber } from './money';
import { NUMBER_COLUMNS, type TableName } from './schema';

// A restore takes a file's values as they stand, but only values the database
// can give back and the screens can show: an amount of 1e307 makes every
// money text fail, "1e309" is kept as infinity and read back as nothing, and
// a list nested ten thousand deep overflows whatever writes it out. Such a
// file is refused whole, before anything changes; no value is ever clamped.

const ROW_NAMES: Partial<Record<TableName, string>> = {
  clients: 'client',
  invoices: 'document',
  invoice_items: 'item',
  payments: 'payment',
};

/** Text that the column's affinity would turn into a number, as SQLite reads it. */
const NUMERIC_TEXT = /^\s*[+-]?(?:\d+(?:\.\d*)?|\.\d+)(?:[eE][+-]?\d+)?\s*$/;

function refuse(table: TableName, index: number, what: string): AppError {
  const where =
    table === 'settings' ? 'its settings hold' : `${ROW_NAMES[table] ?? table} ${index + 1} holds`;
  return new AppError(`This backup cannot be restored: ${where} ${what}. Nothing was changed.`);
}

/**
 * Throws the refusal for a value of a row (the `index`-th of its list) that
 * cannot be stored in `column`. Runs before anything reads the values as
 * text, since that alone overflows the stack on a deeply nested one.
 */
export function checkRestoredValue(
  table: TableName,
  index: number,
  column: string,
  value: unknown,
): void {
  if (typeof value === 'object' && value !== null) {
    throw refuse(table, index, `a list or group where "${column}" should be text or a number`);
  }
  if (typeof value === 'boolean' || value === null || value === undefined) return;
  if (!NUMBER_COLUMNS[table].includes(column)) return;
  const n =
    typeof value === 'number'
      ? value
      : typeof value === 'string' && NUMERIC_TEXT.test(value)
        ? Number(value)
        : null;
  if (n !== null && !isStorableNumber(n)) {
    throw refuse(
      table,
      index,
      `a number too large to use ("${column}": ${String(value).trim().slice(0, 40)})`,
    );
  }
}

/** The refusal for the first value of the row, in the record's order, that cannot be stored. */
export function checkRestoredRow(
  table: TableName,
  index: number,
  values: Record<string, unknown>,
): void {
  for (const [column, value] of Object.entries(values))
    checkRestoredValue(table, index, column, value);
}
