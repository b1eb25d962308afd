import type { Sql, SqlValue } from '../platform/types';
import { nowIso } from './dates';
import { type Column, type Columns, TABLES, type TableName } from './fields';
import { insertStatement, updateStatement } from './statements';

// The tables, the column lists that guard a restore, and the migrations, all
// read from the one description of the columns in fields.ts.

export { DEFAULT_REMINDERS, type TableName } from './fields';

const TABLE_NAMES = Object.keys(TABLES) as TableName[];

const columnsOf = (table: TableName): [string, Column][] =>
  Object.entries(TABLES[table].columns as Columns);

/** The version that added a column: its own, else its table's. */
const addedBy = (table: TableName, col: Column): number => col.since ?? TABLES[table].since;

function columnLists(
  keep: (declaration: string) => boolean = () => true,
): Record<TableName, readonly string[]> {
  const lists = {} as Record<TableName, readonly string[]>;
  for (const table of TABLE_NAMES) {
    lists[table] = Object.freeze(
      columnsOf(table)
        .filter(([, col]) => keep(col.decl))
        .map(([name]) => name),
    );
  }
  return lists;
}

/** The columns of each table in table order; a restore keeps only these members of a row. */
export const TABLE_COLUMNS: Readonly<Record<TableName, readonly string[]>> =
  Object.freeze(columnLists());

/** The columns whose affinity turns numeric text into a number (so "1e309" would be stored as infinity). */
export const NUMBER_COLUMNS: Readonly<Record<TableName, readonly string[]>> = Object.freeze(
  columnLists((decl) => /^(REAL|INTEGER)\b/.test(decl)),
);

/**
 * The value a column's DEFAULT clause gives (a quoted text, a number or NULL);
 * null for a column without one, so a row lacking it meets its NOT NULL check.
 */
export function declaredDefault(declaration: string): string | number | null {
  const match = /\bDEFAULT\s+('(?:[^']|'')*'|[+-]?\d+(?:\.\d+)?|NULL)/i.exec(declaration);
  if (!match || /^NULL$/i.test(match[1])) return null;
  const literal = match[1];
  return literal.startsWith("'") ? literal.slice(1, -1).replaceAll("''", "'") : Number(literal);
}

/** Each table's column defaults by column name, read from the declarations. */
export const COLUMN_DEFAULTS: Readonly<
  Record<TableName, Readonly<Record<string, string | number | null>>>
> = Object.freeze(
  Object.fromEntries(
    TABLE_NAMES.map((table) => {
      const defaults = Object.fromEntries(
        columnsOf(table).map(([name, col]) => [name, declaredDefault(col.decl)]),
      );
      return [table, Object.freeze(defaults)];
    }),
  ) as Record<TableName, Readonly<Record<string, string | number | null>>>,
);

/** A table as the version that created it made it: without the columns later versions added. */
function createTable(table: TableName): string {
  const described = TABLES[table];
  const parts = [
    ...columnsOf(table)
      .filter(([, col]) => addedBy(table, col) === described.since)
      .map(([name, col]) => `${name} ${col.decl}`),
    ...(described.constraints ?? []),
  ];
  return `CREATE TABLE IF NOT EXISTS ${table} (\n  ${parts.join(',\n  ')}\n)`;
}

const createIndex = (name: string, on: string): string =>
  `CREATE INDEX IF NOT EXISTS ${name} ON ${on}`;

/** The columns a version adds to the tables that an earlier one created, table by table. */
function addedColumns(version: number, tables: readonly TableName[] = TABLE_NAMES): string[] {
  return tables
    .filter((table) => TABLES[table].since < version)
    .flatMap((table) =>
      columnsOf(table)
        .filter(([, col]) => addedBy(table, col) === version)
        .map(([name, col]) => `ALTER TABLE ${table} ADD COLUMN ${name} ${col.decl}`),
    );
}

/** Credit notes, refunds and payment reminders. */
const CREDIT_MIGRATION: readonly string[] = [
  ...addedColumns(3),
  createIndex('idx_invoices_credit_of', 'invoices(credit_of)'),
  createTable('reminders'),
  createIndex('idx_reminders_invoice', 'reminders(invoice_id)'),
];

/**
 * Schema versions: entry k is version k. A later version is appended and runs
 * once on every database that lacks it; versions are never rolled back.
 * Tables come before the tables that refer to them.
 */
export const MIGRATIONS: readonly (readonly string[])[] = [
  [
    createTable('users'),
    createTable('settings'),
    createTable('clients'),
    createIndex('idx_clients_user', 'clients(user_id, name)'),
    createTable('invoices'),
    createIndex('idx_invoices_user_date', 'invoices(user_id, issue_date)'),
    createIndex('idx_invoices_client', 'invoices(client_id)'),
    createTable('invoice_items'),
    createIndex('idx_items_invoice', 'invoice_items(invoice_id, position)'),
    createTable('payments'),
    createIndex('idx_payments_invoice', 'payments(invoice_id)'),
    createIndex('idx_payments_user_date', 'payments(user_id, date)'),
  ],
  [
    createTable('saved_items'),
    // Unique per account with ASCII case ignored; the service also compares
    // other letters' case before it writes.
    'CREATE UNIQUE INDEX IF NOT EXISTS idx_saved_items_name ON saved_items(user_id, name COLLATE NOCASE)',
    createTable('recurring_schedules'),
    createIndex('idx_recurring_user_next', 'recurring_schedules(user_id, next_issue_date)'),
    createTable('recurring_items'),
    createIndex('idx_recurring_items_schedule', 'recurring_items(schedule_id, position)'),
    createTable('recurring_made'),
    createIndex('idx_recurring_made_invoice', 'recurring_made(invoice_id)'),
  ],
  CREDIT_MIGRATION,
  // The e-invoice details, in the order the version went out.
  addedColumns(4, [
    'settings',
    'clients',
    'invoices',
    'invoice_items',
    'recurring_schedules',
    'recurring_items',
    'saved_items',
  ]),
  // The list screens read documents newest first, of one kind or all: these
  // hand them over in order, without sorting ten years of rows on each visit.
  [
    createIndex('idx_invoices_user_list', 'invoices(user_id, issue_date, created_at, id)'),
    createIndex(
      'idx_invoices_user_type_list',
      'invoices(user_id, doc_type, issue_date, created_at, id)',
    ),
  ],
  // The payments register numbers the account's payments in its order.
  [createIndex('idx_payments_user_list', 'payments(user_id, date, created_at, id)')],
  // The dashboard, the clients' sums and the currencies of a list read every
  // document of one kind (and one currency) for a few columns: this holds
  // those columns, so they are summed without reading the documents' rows.
  [
    createIndex(
      'idx_invoices_user_type_currency',
      'invoices(user_id, doc_type, currency, issue_date, created_at, id, state, grand_total, amount_paid, due_date, client_id, credit_of)',
    ),
  ],
  [
    // The register's sums and the chart's received months read every payment's
    // currency from its document: this answers that lookup without reading the
    // document's row. Led by the id, it is never offered for a read of an
    // account's documents, whose plan (and so the order a backup lists them
    // in) stays as it was.
    createIndex('idx_invoices_id_user_currency', 'invoices(id, user_id, currency)'),
    // Deleting a client unlinks its schedules; without this every deletion
    // read all of the schedules of every account.
    createIndex('idx_recurring_client', 'recurring_schedules(client_id)'),
  ],
];

const CREATE_MIGRATIONS =
  'CREATE TABLE IF NOT EXISTS _migrations (\n  version INTEGER PRIMARY KEY,\n  applied_at TEXT NOT NULL\n)';

const ADD_COLUMN = /^ALTER TABLE (\w+) ADD COLUMN (\w+) /;

/** SQLite has no ADD COLUMN IF NOT EXISTS; a column an interrupted run already added is left alone. */
async function alreadyDone(db: Sql, statement: string): Promise<boolean> {
  const added = ADD_COLUMN.exec(statement);
  if (!added) return false;
  const found = await db.select('SELECT 1 FROM pragma_table_info(?) WHERE name = ?', [
    added[1],
    added[2],
  ]);
  return found.length > 0;
}

/**
 * Brings the database to the latest version. Statements are not grouped in a
 * transaction; each only creates what is missing, so a version interrupted
 * before it was recorded simply runs again at the next start.
 */
export async function runMigrations(db: Sql): Promise<void> {
  await db.execute(CREATE_MIGRATIONS);
  const rows = await db.select<{ v: number | null }>('SELECT MAX(version) AS v FROM _migrations');
  const recorded = typeof rows[0]?.v === 'number' ? rows[0].v : 0;
  for (let version = recorded + 1; version <= MIGRATIONS.length; version++) {
    for (const statement of MIGRATIONS[version - 1]) {
      if (!(await alreadyDone(db, statement))) await db.execute(statement);
    }
    await db.execute('INSERT INTO _migrations (version, applied_at) VALUES (?, ?)', [
      version,
      nowIso(),
    ]);
  }
}

export type RowValues = Record<string, SqlValue | undefined>;

/** One INSERT naming the record's columns in its order; absent values bind as NULL. */
export async function insertRow(db: Sql, table: TableName, record: RowValues): Promise<void> {
  const { sql, params } = insertStatement(table, record);
  await db.execute(sql, params);
}

/**
 * One UPDATE setting the record's columns in its order under a condition that
 * is fixed program text; the record's values bind first, then the
 * condition's. An empty record changes nothing and sends nothing.
 */
export async function updateRows(
  db: Sql,
  table: TableName,
  record: RowValues,
  where: string,
  whereParams: SqlValue[] = [],
): Promise<void> {
  if (Object.keys(record).length === 0) return;
  const { sql, params } = updateStatement(table, record, where, whereParams);
  await db.execute(sql, params);
}
