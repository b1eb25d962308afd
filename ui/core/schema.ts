import type { Sql, SqlValue } from '../platform/types';
import { nowIso } from './dates';

// The tables are described once; their CREATE statements and the column lists
// that guard insertRow / updateRows both come from this description, so the
// two can never drift apart.

interface TableSpec {
  /** [column name, declaration], in table order */
  columns: readonly (readonly [string, string])[];
  /** table constraints after the columns */
  constraints?: readonly string[];
}

const TEXT_EMPTY = "TEXT NOT NULL DEFAULT ''";

// A document's line items and a schedule template's share these columns, so
// a template row copies into a document row as it is.
const LINE_ITEM_COLUMNS = [
  ['position', 'INTEGER NOT NULL'],
  ['name', 'TEXT NOT NULL'],
  ['description', TEXT_EMPTY],
  ['quantity', 'REAL NOT NULL DEFAULT 1'],
  ['unit_price', 'REAL NOT NULL DEFAULT 0'],
  ['discount', 'REAL NOT NULL DEFAULT 0'],
  ['discount_type', "TEXT NOT NULL DEFAULT 'percent'"],
  ['tax_rate', 'REAL NOT NULL DEFAULT 0'],
  ['target_url', TEXT_EMPTY],
  ['anchor_text', TEXT_EMPTY],
  ['live_link', TEXT_EMPTY],
] as const;

// The client and wording of a document, which a recurring schedule keeps as
// its template in the same columns, so a made invoice copies them as they are.
const TEMPLATE_COLUMNS = [
  ['client_name', TEXT_EMPTY],
  ['client_company', TEXT_EMPTY],
  ['client_email', TEXT_EMPTY],
  ['client_address', TEXT_EMPTY],
  ['client_phone', TEXT_EMPTY],
  ['notes', TEXT_EMPTY],
  ['terms', TEXT_EMPTY],
  ['template', "TEXT NOT NULL DEFAULT 'classic'"],
  ['tax_label', "TEXT NOT NULL DEFAULT 'Tax'"],
] as const;

const TABLES = {
  users: {
    columns: [
      ['id', 'TEXT PRIMARY KEY'],
      ['email', 'TEXT NOT NULL UNIQUE COLLATE NOCASE'],
      ['name', 'TEXT NOT NULL'],
      ['password_hash', 'TEXT NOT NULL'],
      ['recovery_hash', 'TEXT NOT NULL'],
      ['created_at', 'TEXT NOT NULL'],
    ],
  },
  settings: {
    columns: [
      ['user_id', 'TEXT PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE'],
      ['business_name', TEXT_EMPTY],
      ['logo', TEXT_EMPTY],
      ['address', TEXT_EMPTY],
      ['email', TEXT_EMPTY],
      ['phone', TEXT_EMPTY],
      ['website', TEXT_EMPTY],
      ['tax_id', TEXT_EMPTY],
      ['default_currency', "TEXT NOT NULL DEFAULT 'USD'"],
      ['invoice_prefix', "TEXT NOT NULL DEFAULT 'INV-'"],
      ['quote_prefix', "TEXT NOT NULL DEFAULT 'QT-'"],
      ['next_invoice_no', 'INTEGER NOT NULL DEFAULT 1'],
      ['next_quote_no', 'INTEGER NOT NULL DEFAULT 1'],
      [
        'payment_terms',
        "TEXT NOT NULL DEFAULT 'Payment is due within 7 days of the invoice date.'",
      ],
      ['default_notes', TEXT_EMPTY],
      ['default_tax_rate', 'REAL NOT NULL DEFAULT 0'],
      ['tax_label', "TEXT NOT NULL DEFAULT 'Tax'"],
      ['default_due_days', 'INTEGER NOT NULL DEFAULT 7'],
      ['template', "TEXT NOT NULL DEFAULT 'classic'"],
      ['guest_post_fields', 'INTEGER NOT NULL DEFAULT 0'],
      ['last_backup_at', TEXT_EMPTY],
    ],
  },
  clients: {
    columns: [
      ['id', 'TEXT PRIMARY KEY'],
      ['user_id', 'TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE'],
      ['name', 'TEXT NOT NULL'],
      ['company', TEXT_EMPTY],
      ['email', TEXT_EMPTY],
      ['address', TEXT_EMPTY],
      ['phone', TEXT_EMPTY],
      ['created_at', 'TEXT NOT NULL'],
      ['updated_at', 'TEXT NOT NULL'],
    ],
  },
  invoices: {
    columns: [
      ['id', 'TEXT PRIMARY KEY'],
      ['user_id', 'TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE'],
      ['client_id', 'TEXT DEFAULT NULL REFERENCES clients(id) ON DELETE SET NULL'],
      ['doc_type', "TEXT NOT NULL DEFAULT 'invoice'"],
      ['number', 'TEXT NOT NULL'],
      ['issue_date', 'TEXT NOT NULL'],
      ['due_date', TEXT_EMPTY],
      ['currency', 'TEXT NOT NULL'],
      ['state', "TEXT NOT NULL DEFAULT 'Sent'"],
      ['biz_name', TEXT_EMPTY],
      ['biz_logo', TEXT_EMPTY],
      ['biz_address', TEXT_EMPTY],
      ['biz_email', TEXT_EMPTY],
      ['biz_phone', TEXT_EMPTY],
      ['biz_website', TEXT_EMPTY],
      ['biz_tax_id', TEXT_EMPTY],
      ...TEMPLATE_COLUMNS,
      ['subtotal', 'REAL NOT NULL DEFAULT 0'],
      ['discount_total', 'REAL NOT NULL DEFAULT 0'],
      ['tax_total', 'REAL NOT NULL DEFAULT 0'],
      ['grand_total', 'REAL NOT NULL DEFAULT 0'],
      ['amount_paid', 'REAL NOT NULL DEFAULT 0'],
      // A plain reference: the invoice it names may be deleted later.
      ['converted_to', 'TEXT DEFAULT NULL'],
      ['created_at', 'TEXT NOT NULL'],
      ['updated_at', 'TEXT NOT NULL'],
    ],
    constraints: ['UNIQUE(user_id, number)'],
  },
  invoice_items: {
    columns: [
      ['id', 'TEXT PRIMARY KEY'],
      ['invoice_id', 'TEXT NOT NULL REFERENCES invoices(id) ON DELETE CASCADE'],
      ...LINE_ITEM_COLUMNS,
    ],
  },
  payments: {
    columns: [
      ['id', 'TEXT PRIMARY KEY'],
      ['user_id', 'TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE'],
      ['invoice_id', 'TEXT NOT NULL REFERENCES invoices(id) ON DELETE CASCADE'],
      ['amount', 'REAL NOT NULL'],
      ['date', 'TEXT NOT NULL'],
      ['method', 'TEXT NOT NULL'],
      ['reference', TEXT_EMPTY],
      ['note', TEXT_EMPTY],
      ['is_adjustment', 'INTEGER NOT NULL DEFAULT 0'],
      ['created_at', 'TEXT NOT NULL'],
    ],
  },
  saved_items: {
    columns: [
      ['id', 'TEXT PRIMARY KEY'],
      ['user_id', 'TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE'],
      ['name', 'TEXT NOT NULL'],
      ['description', TEXT_EMPTY],
      ['unit_price', 'REAL NOT NULL DEFAULT 0'],
      // Empty: the item fits a document of any currency.
      ['currency', TEXT_EMPTY],
      ['tax_rate', 'REAL NOT NULL DEFAULT 0'],
      ['discount', 'REAL NOT NULL DEFAULT 0'],
      ['discount_type', "TEXT NOT NULL DEFAULT 'percent'"],
      ['unit', TEXT_EMPTY],
      ['created_at', 'TEXT NOT NULL'],
      ['updated_at', 'TEXT NOT NULL'],
    ],
  },
  recurring_schedules: {
    columns: [
      ['id', 'TEXT PRIMARY KEY'],
      ['user_id', 'TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE'],
      ['client_id', 'TEXT DEFAULT NULL REFERENCES clients(id) ON DELETE SET NULL'],
      // The template: the document fields a made invoice copies. Business
      // details, number and dates are taken when each invoice is made.
      ['currency', 'TEXT NOT NULL'],
      ...TEMPLATE_COLUMNS,
      ['grand_total', 'REAL NOT NULL DEFAULT 0'],
      // The schedule itself.
      ['frequency', "TEXT NOT NULL DEFAULT 'month'"],
      ['interval_count', 'INTEGER NOT NULL DEFAULT 1'],
      ['anchor_day', 'INTEGER NOT NULL DEFAULT 1'],
      ['start_date', 'TEXT NOT NULL'],
      ['next_issue_date', 'TEXT NOT NULL'],
      ['end_kind', "TEXT NOT NULL DEFAULT 'never'"],
      ['end_count', 'INTEGER NOT NULL DEFAULT 0'],
      ['end_date', TEXT_EMPTY],
      ['made_state', "TEXT NOT NULL DEFAULT 'Draft'"],
      ['due_days', 'INTEGER NOT NULL DEFAULT 7'],
      ['active', 'INTEGER NOT NULL DEFAULT 1'],
      ['made_count', 'INTEGER NOT NULL DEFAULT 0'],
      ['last_error', TEXT_EMPTY],
      ['created_at', 'TEXT NOT NULL'],
      ['updated_at', 'TEXT NOT NULL'],
    ],
  },
  recurring_items: {
    columns: [
      ['id', 'TEXT PRIMARY KEY'],
      ['schedule_id', 'TEXT NOT NULL REFERENCES recurring_schedules(id) ON DELETE CASCADE'],
      ...LINE_ITEM_COLUMNS,
    ],
  },
  recurring_made: {
    columns: [
      ['schedule_id', 'TEXT NOT NULL REFERENCES recurring_schedules(id) ON DELETE CASCADE'],
      ['period_date', 'TEXT NOT NULL'],
      // A plain reference: the invoice may be deleted later, and its period
      // must still count as made.
      ['invoice_id', 'TEXT NOT NULL'],
      ['made_at', 'TEXT NOT NULL'],
    ],
    // A second run that reaches the same period fails here, inside the batch
    // that would have made its invoice, so a period is never made twice.
    constraints: ['PRIMARY KEY (schedule_id, period_date)'],
  },
  // One prepared payment reminder; the text is not kept, only what was sent how.
  reminders: {
    columns: [
      ['id', 'TEXT PRIMARY KEY'],
      ['user_id', 'TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE'],
      ['invoice_id', 'TEXT NOT NULL REFERENCES invoices(id) ON DELETE CASCADE'],
      ['date', 'TEXT NOT NULL'],
      ['template', 'TEXT NOT NULL'],
      ['channel', 'TEXT NOT NULL'],
      ['created_at', 'TEXT NOT NULL'],
    ],
  },
} as const satisfies Record<string, TableSpec>;

export type TableName = keyof typeof TABLES;

type AddedColumns = Partial<Record<TableName, readonly (readonly [string, string])[]>>;

const sqlText = (text: string): string => `'${text.replaceAll("'", "''")}'`;

/** The reminder texts a new account starts with; every one is editable in the settings. */
export const DEFAULT_REMINDERS = {
  first:
    'Dear {client_name},\n\nThis is a friendly reminder that invoice {number} of {issue_date} was due on {due_date}. ' +
    'The amount of {amount_due} is now {days_overdue} days overdue.\n\nIf you have already paid, please ignore this message.' +
    '\n\nKind regards,\n{business_name}',
  second:
    'Dear {client_name},\n\nWe have not yet received payment of {amount_due} for invoice {number}, due on {due_date} ' +
    'and now {days_overdue} days overdue. Please arrange payment at your earliest convenience.\n\nKind regards,\n{business_name}',
  final:
    'Dear {client_name},\n\nThis is our final reminder: invoice {number} for {amount_due} is {days_overdue} days ' +
    'overdue (due on {due_date}). Please pay it within 7 days.\n\nRegards,\n{business_name}',
} as const;

/**
 * Columns that came after a table's first version, with the migration that
 * adds them. Frozen like the migrations: a later change is another entry.
 */
const CREDIT_COLUMNS: AddedColumns = {
  settings: [
    ['credit_prefix', "TEXT NOT NULL DEFAULT 'CN-'"],
    ['next_credit_no', 'INTEGER NOT NULL DEFAULT 1'],
    ['reminder_first', `TEXT NOT NULL DEFAULT ${sqlText(DEFAULT_REMINDERS.first)}`],
    ['reminder_second', `TEXT NOT NULL DEFAULT ${sqlText(DEFAULT_REMINDERS.second)}`],
    ['reminder_final', `TEXT NOT NULL DEFAULT ${sqlText(DEFAULT_REMINDERS.final)}`],
  ],
  // A plain reference like converted_to; deleting a credited invoice is refused by the data core.
  invoices: [['credit_of', 'TEXT DEFAULT NULL']],
  payments: [['is_refund', 'INTEGER NOT NULL DEFAULT 0']],
};

// What a structured e-invoice needs. Every column is optional (empty by
// default), so an account that never sends one meets none of them. A document
// copies the seller's and the buyer's parts when it is saved, as it copies
// the older business and client details.
const ADDRESS_PARTS = [
  ['street', TEXT_EMPTY],
  ['post_code', TEXT_EMPTY],
  ['city', TEXT_EMPTY],
  // ISO 3166-1 alpha-2
  ['country', TEXT_EMPTY],
  ['vat_id', TEXT_EMPTY],
  ['electronic_address', TEXT_EMPTY],
] as const;

// Unit: one of the saved items' units or empty. VAT category: an EN 16931
// code (S, Z, E, AE, K, G, O) or empty, which reads as S with a rate above
// zero and Z with a zero rate.
const LINE_EINVOICE_COLUMNS = [
  ['unit', TEXT_EMPTY],
  ['vat_category', TEXT_EMPTY],
  ['vat_exemption_reason', TEXT_EMPTY],
] as const;

const prefixed = (prefix: string, columns: readonly (readonly [string, string])[]) =>
  columns.map(([name, decl]) => [`${prefix}${name}`, decl] as const);

const EINVOICE_COLUMNS: AddedColumns = {
  settings: [
    ...ADDRESS_PARTS,
    ['iban', TEXT_EMPTY],
    ['bic', TEXT_EMPTY],
    ['account_name', TEXT_EMPTY],
    // The remembered choice of "Download PDF": 1 embeds the e-invoice.
    ['einvoice_in_pdf', 'INTEGER NOT NULL DEFAULT 0'],
    // The remembered syntax of "Download e-invoice (XML)": cii or ubl.
    ['einvoice_syntax', "TEXT NOT NULL DEFAULT 'cii'"],
  ],
  clients: [...ADDRESS_PARTS, ['buyer_reference', TEXT_EMPTY]],
  invoices: [
    ...prefixed('biz_', ADDRESS_PARTS),
    ['biz_iban', TEXT_EMPTY],
    ['biz_bic', TEXT_EMPTY],
    ['biz_account_name', TEXT_EMPTY],
    ...prefixed('client_', ADDRESS_PARTS),
    ['buyer_reference', TEXT_EMPTY],
    ['order_reference', TEXT_EMPTY],
  ],
  invoice_items: LINE_EINVOICE_COLUMNS,
  recurring_schedules: [
    ...prefixed('client_', ADDRESS_PARTS),
    ['buyer_reference', TEXT_EMPTY],
    ['order_reference', TEXT_EMPTY],
  ],
  recurring_items: LINE_EINVOICE_COLUMNS,
  saved_items: [
    ['vat_category', TEXT_EMPTY],
    ['vat_exemption_reason', TEXT_EMPTY],
  ],
};

const ADDED_COLUMNS: readonly AddedColumns[] = [CREDIT_COLUMNS, EINVOICE_COLUMNS];

/** A table's columns with their declarations, the added ones after the first version's. */
function declaredColumns(table: TableName): readonly (readonly [string, string])[] {
  const spec: TableSpec = TABLES[table];
  return [...spec.columns, ...ADDED_COLUMNS.flatMap((set) => set[table] ?? [])];
}

function columnLists(
  keep: (declaration: string) => boolean = () => true,
): Record<TableName, readonly string[]> {
  const lists = {} as Record<TableName, readonly string[]>;
  for (const table of Object.keys(TABLES) as TableName[]) {
    lists[table] = Object.freeze(
      declaredColumns(table)
        .filter(([, decl]) => keep(decl))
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
function declaredDefault(declaration: string): string | number | null {
  const match = /\bDEFAULT\s+('(?:[^']|'')*'|[+-]?\d+(?:\.\d+)?|NULL)/i.exec(declaration);
  if (!match || /^NULL$/i.test(match[1])) return null;
  const literal = match[1];
  return literal.startsWith("'") ? literal.slice(1, -1).replaceAll("''", "'") : Number(literal);
}

/** Each table's column defaults by column name, read from the declarations above. */
export const COLUMN_DEFAULTS: Readonly<
  Record<TableName, Readonly<Record<string, string | number | null>>>
> = Object.freeze(
  Object.fromEntries(
    (Object.keys(TABLES) as TableName[]).map((table) => {
      const defaults = Object.fromEntries(
        declaredColumns(table).map(([name, decl]) => [name, declaredDefault(decl)]),
      );
      return [table, Object.freeze(defaults)];
    }),
  ) as Record<TableName, Readonly<Record<string, string | number | null>>>,
);

function createTable(table: TableName): string {
  const spec: TableSpec = TABLES[table];
  const parts = [
    ...spec.columns.map(([name, decl]) => `${name} ${decl}`),
    ...(spec.constraints ?? []),
  ];
  return `CREATE TABLE IF NOT EXISTS ${table} (\n  ${parts.join(',\n  ')}\n)`;
}

const createIndex = (name: string, on: string): string =>
  `CREATE INDEX IF NOT EXISTS ${name} ON ${on}`;

function addColumns(added: AddedColumns): string[] {
  return Object.entries(added).flatMap(([table, columns]) =>
    (columns ?? []).map(([name, decl]) => `ALTER TABLE ${table} ADD COLUMN ${name} ${decl}`),
  );
}

/** Credit notes, refunds and payment reminders. */
const CREDIT_MIGRATION: readonly string[] = [
  ...addColumns(CREDIT_COLUMNS),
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
  addColumns(EINVOICE_COLUMNS),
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

/**
 * Names are spliced into the statement text, so each one must be the
 * program's own: anything that is not a column of the table is refused
 * before a statement is built.
 */
function checkedColumns(table: TableName, record: RowValues): string[] {
  if (!Object.hasOwn(TABLE_COLUMNS, table)) throw new Error(`Unknown table: ${String(table)}`);
  const columns = Object.keys(record);
  for (const column of columns) {
    if (!TABLE_COLUMNS[table].includes(column))
      throw new Error(`Unknown column: ${table}.${column}`);
  }
  return columns;
}

/** One INSERT naming the record's columns in its order; absent values bind as NULL. */
export async function insertRow(db: Sql, table: TableName, record: RowValues): Promise<void> {
  const columns = checkedColumns(table, record);
  if (columns.length === 0) {
    await db.execute(`INSERT INTO ${table} DEFAULT VALUES`);
    return;
  }
  const marks = columns.map(() => '?').join(', ');
  await db.execute(
    `INSERT INTO ${table} (${columns.join(', ')}) VALUES (${marks})`,
    columns.map((c) => record[c] ?? null),
  );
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
  const columns = checkedColumns(table, record);
  if (columns.length === 0) return;
  const sets = columns.map((c) => `${c} = ?`).join(', ');
  await db.execute(`UPDATE ${table} SET ${sets} WHERE ${where}`, [
    ...columns.map((c) => record[c] ?? null),
    ...whereParams,
  ]);
}
