import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import type { Sql, SqlStatement, SqlValue } from '../platform/types';
import { startTestServer, type TestServer } from '../test/server';
import {
  COLUMN_DEFAULTS,
  DEFAULT_REMINDERS,
  insertRow,
  MIGRATIONS,
  runMigrations,
  TABLE_COLUMNS,
  updateRows,
} from './schema';

/** Passes statements on to a real database and keeps their texts and parameters. */
function recording(inner: Sql, failOn?: (sql: string) => boolean) {
  const log: { sql: string; params?: SqlValue[] }[] = [];
  const sql: Sql = {
    async execute(text, params) {
      log.push({ sql: text, params });
      if (failOn?.(text)) throw new Error('injected failure');
      return inner.execute(text, params);
    },
    async select<T>(text: string, params?: SqlValue[]) {
      log.push({ sql: text, params });
      return inner.select<T>(text, params);
    },
    async batch(statements: SqlStatement[]) {
      log.push(...statements);
      return inner.batch(statements);
    },
  };
  return { sql, log };
}

// Children first, so that no foreign key refuses a drop.
const ALL_TABLES = [
  'reminders',
  'recurring_made',
  'recurring_items',
  'recurring_schedules',
  'saved_items',
  'payments',
  'invoice_items',
  'invoices',
  'clients',
  'settings',
  'users',
  '_migrations',
];

async function dropAll(sql: Sql) {
  for (const t of ALL_TABLES) await sql.execute(`DROP TABLE IF EXISTS ${t}`);
}

async function objects(sql: Sql) {
  return sql.select<{ type: string; name: string; sql: string | null }>(
    "SELECT type, name, sql FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY type, name",
  );
}

const T0 = '2025-03-05T10:00:00.000Z';

async function seed(sql: Sql) {
  await insertRow(sql, 'users', {
    id: 'u1',
    email: 'ana@example.com',
    name: 'Ana',
    password_hash: 'p',
    recovery_hash: 'r',
    created_at: T0,
  });
  await insertRow(sql, 'users', {
    id: 'u2',
    email: 'bo@example.com',
    name: 'Bo',
    password_hash: 'p',
    recovery_hash: 'r',
    created_at: T0,
  });
  await insertRow(sql, 'settings', { user_id: 'u1' });
  await insertRow(sql, 'clients', {
    id: 'c1',
    user_id: 'u1',
    name: 'Acme',
    created_at: T0,
    updated_at: T0,
  });
  await insertRow(sql, 'invoices', {
    id: 'd1',
    user_id: 'u1',
    client_id: 'c1',
    number: 'INV-1',
    issue_date: '2025-03-05',
    currency: 'USD',
    grand_total: 63.14,
    created_at: T0,
    updated_at: T0,
  });
  await insertRow(sql, 'invoice_items', {
    id: 'i1',
    invoice_id: 'd1',
    position: 0,
    name: 'Work',
    quantity: 3,
    unit_price: 19.99,
  });
  await insertRow(sql, 'payments', {
    id: 'p1',
    user_id: 'u1',
    invoice_id: 'd1',
    amount: 10,
    date: '2025-03-06',
    method: 'Cash',
    created_at: T0,
  });
}

async function dump(sql: Sql) {
  const out: Record<string, unknown[]> = {};
  for (const t of Object.keys(TABLE_COLUMNS))
    out[t] = await sql.select(`SELECT * FROM ${t} ORDER BY rowid`);
  return out;
}

// The schema as it must come out, column for column:
// [name, declared type, NOT NULL, default as SQLite reports it, primary key].
type Col = [string, string, 0 | 1, string | null, 0 | 1];
const E = "''";
const texts = (...names: string[]): Col[] => names.map((name): Col => [name, 'TEXT', 1, E, 0]);
const ADDRESS = ['street', 'post_code', 'city', 'country', 'vat_id', 'electronic_address'];
const prefixed = (prefix: string) => ADDRESS.map((name) => prefix + name);
const EXPECTED_COLUMNS: Record<string, Col[]> = {
  users: [
    ['id', 'TEXT', 0, null, 1],
    ['email', 'TEXT', 1, null, 0],
    ['name', 'TEXT', 1, null, 0],
    ['password_hash', 'TEXT', 1, null, 0],
    ['recovery_hash', 'TEXT', 1, null, 0],
    ['created_at', 'TEXT', 1, null, 0],
  ],
  settings: [
    ['user_id', 'TEXT', 0, null, 1],
    ['business_name', 'TEXT', 1, E, 0],
    ['logo', 'TEXT', 1, E, 0],
    ['address', 'TEXT', 1, E, 0],
    ['email', 'TEXT', 1, E, 0],
    ['phone', 'TEXT', 1, E, 0],
    ['website', 'TEXT', 1, E, 0],
    ['tax_id', 'TEXT', 1, E, 0],
    ['default_currency', 'TEXT', 1, "'USD'", 0],
    ['invoice_prefix', 'TEXT', 1, "'INV-'", 0],
    ['quote_prefix', 'TEXT', 1, "'QT-'", 0],
    ['next_invoice_no', 'INTEGER', 1, '1', 0],
    ['next_quote_no', 'INTEGER', 1, '1', 0],
    ['payment_terms', 'TEXT', 1, "'Payment is due within 7 days of the invoice date.'", 0],
    ['default_notes', 'TEXT', 1, E, 0],
    ['default_tax_rate', 'REAL', 1, '0', 0],
    ['tax_label', 'TEXT', 1, "'Tax'", 0],
    ['default_due_days', 'INTEGER', 1, '7', 0],
    ['template', 'TEXT', 1, "'classic'", 0],
    ['guest_post_fields', 'INTEGER', 1, '0', 0],
    ['last_backup_at', 'TEXT', 1, E, 0],
    ['credit_prefix', 'TEXT', 1, "'CN-'", 0],
    ['next_credit_no', 'INTEGER', 1, '1', 0],
    ...(['first', 'second', 'final'] as const).map((t): Col => [
      `reminder_${t}`,
      'TEXT',
      1,
      `'${DEFAULT_REMINDERS[t].replaceAll("'", "''")}'`,
      0,
    ]),
    ...texts(...ADDRESS, 'iban', 'bic', 'account_name'),
    ['einvoice_in_pdf', 'INTEGER', 1, '0', 0],
    ['einvoice_syntax', 'TEXT', 1, "'cii'", 0],
  ],
  clients: [
    ['id', 'TEXT', 0, null, 1],
    ['user_id', 'TEXT', 1, null, 0],
    ['name', 'TEXT', 1, null, 0],
    ['company', 'TEXT', 1, E, 0],
    ['email', 'TEXT', 1, E, 0],
    ['address', 'TEXT', 1, E, 0],
    ['phone', 'TEXT', 1, E, 0],
    ['created_at', 'TEXT', 1, null, 0],
    ['updated_at', 'TEXT', 1, null, 0],
    ...texts(...ADDRESS, 'buyer_reference'),
  ],
  invoices: [
    ['id', 'TEXT', 0, null, 1],
    ['user_id', 'TEXT', 1, null, 0],
    ['client_id', 'TEXT', 0, 'NULL', 0],
    ['doc_type', 'TEXT', 1, "'invoice'", 0],
    ['number', 'TEXT', 1, null, 0],
    ['issue_date', 'TEXT', 1, null, 0],
    ['due_date', 'TEXT', 1, E, 0],
    ['currency', 'TEXT', 1, null, 0],
    ['state', 'TEXT', 1, "'Sent'", 0],
    ['biz_name', 'TEXT', 1, E, 0],
    ['biz_logo', 'TEXT', 1, E, 0],
    ['biz_address', 'TEXT', 1, E, 0],
    ['biz_email', 'TEXT', 1, E, 0],
    ['biz_phone', 'TEXT', 1, E, 0],
    ['biz_website', 'TEXT', 1, E, 0],
    ['biz_tax_id', 'TEXT', 1, E, 0],
    ['client_name', 'TEXT', 1, E, 0],
    ['client_company', 'TEXT', 1, E, 0],
    ['client_email', 'TEXT', 1, E, 0],
    ['client_address', 'TEXT', 1, E, 0],
    ['client_phone', 'TEXT', 1, E, 0],
    ['notes', 'TEXT', 1, E, 0],
    ['terms', 'TEXT', 1, E, 0],
    ['template', 'TEXT', 1, "'classic'", 0],
    ['tax_label', 'TEXT', 1, "'Tax'", 0],
    ['subtotal', 'REAL', 1, '0', 0],
    ['discount_total', 'REAL', 1, '0', 0],
    ['tax_total', 'REAL', 1, '0', 0],
    ['grand_total', 'REAL', 1, '0', 0],
    ['amount_paid', 'REAL', 1, '0', 0],
    ['converted_to', 'TEXT', 0, 'NULL', 0],
    ['created_at', 'TEXT', 1, null, 0],
    ['updated_at', 'TEXT', 1, null, 0],
    ['credit_of', 'TEXT', 0, 'NULL', 0],
    ...texts(
      ...prefixed('biz_'),
      'biz_iban',
      'biz_bic',
      'biz_account_name',
      ...prefixed('client_'),
    ),
    ...texts('buyer_reference', 'order_reference'),
  ],
  invoice_items: [
    ['id', 'TEXT', 0, null, 1],
    ['invoice_id', 'TEXT', 1, null, 0],
    ['position', 'INTEGER', 1, null, 0],
    ['name', 'TEXT', 1, null, 0],
    ['description', 'TEXT', 1, E, 0],
    ['quantity', 'REAL', 1, '1', 0],
    ['unit_price', 'REAL', 1, '0', 0],
    ['discount', 'REAL', 1, '0', 0],
    ['discount_type', 'TEXT', 1, "'percent'", 0],
    ['tax_rate', 'REAL', 1, '0', 0],
    ['target_url', 'TEXT', 1, E, 0],
    ['anchor_text', 'TEXT', 1, E, 0],
    ['live_link', 'TEXT', 1, E, 0],
    ...texts('unit', 'vat_category', 'vat_exemption_reason'),
  ],
  payments: [
    ['id', 'TEXT', 0, null, 1],
    ['user_id', 'TEXT', 1, null, 0],
    ['invoice_id', 'TEXT', 1, null, 0],
    ['amount', 'REAL', 1, null, 0],
    ['date', 'TEXT', 1, null, 0],
    ['method', 'TEXT', 1, null, 0],
    ['reference', 'TEXT', 1, E, 0],
    ['note', 'TEXT', 1, E, 0],
    ['is_adjustment', 'INTEGER', 1, '0', 0],
    ['created_at', 'TEXT', 1, null, 0],
    ['is_refund', 'INTEGER', 1, '0', 0],
  ],
  reminders: [
    ['id', 'TEXT', 0, null, 1],
    ['user_id', 'TEXT', 1, null, 0],
    ['invoice_id', 'TEXT', 1, null, 0],
    ['date', 'TEXT', 1, null, 0],
    ['template', 'TEXT', 1, null, 0],
    ['channel', 'TEXT', 1, null, 0],
    ['created_at', 'TEXT', 1, null, 0],
  ],
  _migrations: [
    ['version', 'INTEGER', 0, null, 1],
    ['applied_at', 'TEXT', 1, null, 0],
  ],
};

// [from column, referenced table, referenced column, ON DELETE]
const EXPECTED_REFERENCES: Record<string, [string, string, string, string][]> = {
  users: [],
  settings: [['user_id', 'users', 'id', 'CASCADE']],
  clients: [['user_id', 'users', 'id', 'CASCADE']],
  invoices: [
    ['client_id', 'clients', 'id', 'SET NULL'],
    ['user_id', 'users', 'id', 'CASCADE'],
  ],
  invoice_items: [['invoice_id', 'invoices', 'id', 'CASCADE']],
  payments: [
    ['invoice_id', 'invoices', 'id', 'CASCADE'],
    ['user_id', 'users', 'id', 'CASCADE'],
  ],
  saved_items: [['user_id', 'users', 'id', 'CASCADE']],
  recurring_schedules: [
    ['client_id', 'clients', 'id', 'SET NULL'],
    ['user_id', 'users', 'id', 'CASCADE'],
  ],
  recurring_items: [['schedule_id', 'recurring_schedules', 'id', 'CASCADE']],
  recurring_made: [['schedule_id', 'recurring_schedules', 'id', 'CASCADE']],
  reminders: [
    ['invoice_id', 'invoices', 'id', 'CASCADE'],
    ['user_id', 'users', 'id', 'CASCADE'],
  ],
  _migrations: [],
};

// index name -> [table, columns, unique]
const EXPECTED_INDEXES: Record<string, [string, string[], 0 | 1]> = {
  idx_clients_user: ['clients', ['user_id', 'name'], 0],
  idx_invoices_user_date: ['invoices', ['user_id', 'issue_date'], 0],
  idx_invoices_client: ['invoices', ['client_id'], 0],
  idx_items_invoice: ['invoice_items', ['invoice_id', 'position'], 0],
  idx_payments_invoice: ['payments', ['invoice_id'], 0],
  idx_payments_user_date: ['payments', ['user_id', 'date'], 0],
  idx_saved_items_name: ['saved_items', ['user_id', 'name'], 1],
  idx_recurring_user_next: ['recurring_schedules', ['user_id', 'next_issue_date'], 0],
  idx_recurring_items_schedule: ['recurring_items', ['schedule_id', 'position'], 0],
  idx_recurring_made_invoice: ['recurring_made', ['invoice_id'], 0],
  idx_invoices_credit_of: ['invoices', ['credit_of'], 0],
  idx_reminders_invoice: ['reminders', ['invoice_id'], 0],
  idx_invoices_user_list: ['invoices', ['user_id', 'issue_date', 'created_at', 'id'], 0],
  idx_invoices_user_type_list: [
    'invoices',
    ['user_id', 'doc_type', 'issue_date', 'created_at', 'id'],
    0,
  ],
  idx_payments_user_list: ['payments', ['user_id', 'date', 'created_at', 'id'], 0],
  idx_invoices_user_type_currency: [
    'invoices',
    [
      'user_id',
      'doc_type',
      'currency',
      'issue_date',
      'created_at',
      'id',
      'state',
      'grand_total',
      'amount_paid',
      'due_date',
      'client_id',
      'credit_of',
    ],
    0,
  ],
  idx_invoices_id_user_currency: ['invoices', ['id', 'user_id', 'currency'], 0],
  idx_recurring_client: ['recurring_schedules', ['client_id'], 0],
};

const LATEST = MIGRATIONS.length;
const ALL_VERSIONS = MIGRATIONS.map((_, i) => ({ version: i + 1 }));

describe('migration list', () => {
  it('keeps version 1 at its twelve statements, tables before the tables that refer to them', () => {
    const names = MIGRATIONS[0].map(
      (s) => /^CREATE (?:TABLE|INDEX) IF NOT EXISTS (\w+)/.exec(s)?.[1],
    );
    expect(names).toEqual([
      'users',
      'settings',
      'clients',
      'idx_clients_user',
      'invoices',
      'idx_invoices_user_date',
      'idx_invoices_client',
      'invoice_items',
      'idx_items_invoice',
      'payments',
      'idx_payments_invoice',
      'idx_payments_user_date',
    ]);
  });

  it('adds the saved items and the recurring schedules in version 2', () => {
    const names = MIGRATIONS[1].map(
      (s) => /^CREATE (?:UNIQUE )?(?:TABLE|INDEX) IF NOT EXISTS (\w+)/.exec(s)?.[1],
    );
    expect(names).toEqual([
      'saved_items',
      'idx_saved_items_name',
      'recurring_schedules',
      'idx_recurring_user_next',
      'recurring_items',
      'idx_recurring_items_schedule',
      'recurring_made',
      'idx_recurring_made_invoice',
    ]);
  });

  it('adds credit notes, refunds and reminders in a later version, columns before what uses them', () => {
    const credit = MIGRATIONS.find((m) => m.some((s) => s.includes('credit_of')));
    expect(
      credit?.map(
        (s) =>
          /^(?:ALTER TABLE \w+ ADD COLUMN|CREATE (?:TABLE|INDEX) IF NOT EXISTS) (\w+)/.exec(s)?.[1],
      ),
    ).toEqual([
      'credit_prefix',
      'next_credit_no',
      'reminder_first',
      'reminder_second',
      'reminder_final',
      'credit_of',
      'is_refund',
      'idx_invoices_credit_of',
      'reminders',
      'idx_reminders_invoice',
    ]);
  });
});

describe('insertRow / updateRows statements', () => {
  function capture() {
    const log: { sql: string; params?: SqlValue[] }[] = [];
    const sql: Sql = {
      execute: async (text, params) => void log.push({ sql: text, params }),
      select: async () => [],
      batch: async () => undefined,
    };
    return { sql, log };
  }

  it('names the record columns in order and binds absent values as NULL', async () => {
    const { sql, log } = capture();
    await insertRow(sql, 'clients', {
      name: 'Acme',
      id: 'c1',
      email: undefined,
      phone: null,
      user_id: 'u1',
    });
    expect(log).toEqual([
      {
        sql: 'INSERT INTO clients (name, id, email, phone, user_id) VALUES (?, ?, ?, ?, ?)',
        params: ['Acme', 'c1', null, null, 'u1'],
      },
    ]);
  });

  it('binds the record values first, then the condition parameters', async () => {
    const { sql, log } = capture();
    await updateRows(
      sql,
      'settings',
      { next_invoice_no: 8, tax_label: 'VAT', logo: undefined },
      'user_id = ?',
      ['u1'],
    );
    expect(log).toEqual([
      {
        sql: 'UPDATE settings SET next_invoice_no = ?, tax_label = ?, logo = ? WHERE user_id = ?',
        params: [8, 'VAT', null, 'u1'],
      },
    ]);
  });

  it('sends nothing for an empty update', async () => {
    const { sql, log } = capture();
    await updateRows(sql, 'settings', {}, 'user_id = ?', ['u1']);
    expect(log).toEqual([]);
  });

  it.each([
    ['clients', { 'name) VALUES (1); DROP TABLE users; --': 'x' }],
    ['clients', { password_hash: 'x' }],
    ['users; DROP TABLE users', { id: 'x' }],
    ['_migrations', { version: 1 }],
  ])('refuses %s with %o before any statement is sent', async (table, record) => {
    const { sql, log } = capture();
    await expect(insertRow(sql, table as 'clients', record)).rejects.toThrow(
      /^Unknown (column|table)/,
    );
    await expect(updateRows(sql, table as 'clients', record, 'id = ?', ['x'])).rejects.toThrow(
      /^Unknown (column|table)/,
    );
    expect(log).toEqual([]);
  });
});

describe('against tarvelo-server', () => {
  let server: TestServer;
  beforeAll(async () => {
    server = await startTestServer();
  });
  afterAll(async () => {
    await server?.stop();
  });
  beforeEach(async () => {
    await dropAll(server.sql);
  });

  it('brings an empty database to the latest version: its tables, its indexes, one _migrations row each', async () => {
    await runMigrations(server.sql);
    const objs = await objects(server.sql);
    expect(objs.filter((o) => o.type === 'table').map((o) => o.name)).toEqual([
      '_migrations',
      'clients',
      'invoice_items',
      'invoices',
      'payments',
      'recurring_items',
      'recurring_made',
      'recurring_schedules',
      'reminders',
      'saved_items',
      'settings',
      'users',
    ]);
    expect(objs.filter((o) => o.type === 'index').map((o) => o.name)).toEqual(
      Object.keys(EXPECTED_INDEXES).sort(),
    );
    const rows = await server.sql.select<{ version: unknown; applied_at: string }>(
      'SELECT * FROM _migrations',
    );
    expect(rows.map((r) => ({ version: r.version }))).toEqual(ALL_VERSIONS);
    expect(rows[0].applied_at).toMatch(/^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z$/);
  });

  it('upgrades a version-1 database with data to the same schema as a fresh one, data kept', async () => {
    await runMigrations(server.sql);
    const fresh = await objects(server.sql);
    await dropAll(server.sql);
    for (const statement of MIGRATIONS[0]) await server.sql.execute(statement);
    await server.sql.execute(
      'CREATE TABLE _migrations (version INTEGER PRIMARY KEY, applied_at TEXT NOT NULL)',
    );
    await server.sql.execute('INSERT INTO _migrations (version, applied_at) VALUES (1, ?)', [T0]);
    await seed(server.sql);
    await runMigrations(server.sql);
    // ALTER TABLE keeps the CREATE text it rewrote; compare the columns, which is what a statement sees.
    expect((await objects(server.sql)).map((o) => [o.type, o.name])).toEqual(
      fresh.map((o) => [o.type, o.name]),
    );
    const [doc] = await server.sql.select<{ grand_total: number; credit_of: unknown }>(
      'SELECT grand_total, credit_of FROM invoices',
    );
    expect(doc).toEqual({ grand_total: 63.14, credit_of: null });
    const [settings] = await server.sql.select<{ credit_prefix: string; next_credit_no: number }>(
      'SELECT credit_prefix, next_credit_no FROM settings',
    );
    expect(settings).toEqual({ credit_prefix: 'CN-', next_credit_no: 1 });
  });

  it('runs an interrupted version again, leaving alone the columns it had already added', async () => {
    const { sql } = recording(server.sql, (text) => text.includes('ADD COLUMN is_refund'));
    await expect(runMigrations(sql)).rejects.toThrow('injected failure');
    const failed = MIGRATIONS.findIndex((m) => m.some((s) => s.includes('is_refund')));
    expect(await server.sql.select('SELECT version FROM _migrations')).toEqual(
      ALL_VERSIONS.slice(0, failed),
    );
    await runMigrations(server.sql);
    expect(await server.sql.select('SELECT version FROM _migrations')).toEqual(ALL_VERSIONS);
  });

  it('leaves a database at the latest version alone', async () => {
    await runMigrations(server.sql);
    await seed(server.sql);
    const before = [
      await objects(server.sql),
      await server.sql.select('SELECT * FROM _migrations'),
      await dump(server.sql),
    ];
    const { sql, log } = recording(server.sql);
    await runMigrations(sql);
    expect(log.map((s) => s.sql.split('(')[0].trim())).toEqual([
      'CREATE TABLE IF NOT EXISTS _migrations',
      'SELECT MAX',
    ]);
    expect([
      await objects(server.sql),
      await server.sql.select('SELECT * FROM _migrations'),
      await dump(server.sql),
    ]).toEqual(before);
  });

  it('reads every column default as the database fills it into a row that lacks the column', async () => {
    await runMigrations(server.sql);
    await server.sql.execute(
      "INSERT INTO users (id, email, name, password_hash, recovery_hash, created_at) VALUES ('u', 'u@x', 'U', 'x', 'x', 't')",
    );
    await server.sql.execute("INSERT INTO settings (user_id) VALUES ('u')");
    await server.sql.execute(
      "INSERT INTO invoices (id, user_id, number, issue_date, currency, created_at, updated_at) VALUES ('d', 'u', 'N', 'i', 'USD', 'c', 'c')",
    );
    const given = {
      settings: ['user_id'],
      invoices: ['id', 'user_id', 'number', 'issue_date', 'currency', 'created_at', 'updated_at'],
    };
    for (const [table, named] of Object.entries(given) as [keyof typeof given, string[]][]) {
      const [row] = await server.sql.select<Record<string, unknown>>(`SELECT * FROM ${table}`);
      const filled = Object.fromEntries(
        Object.entries(row).filter(([column]) => !named.includes(column)),
      );
      const expected = Object.fromEntries(
        TABLE_COLUMNS[table]
          .filter((c) => !named.includes(c))
          .map((c) => [c, COLUMN_DEFAULTS[table][c]]),
      );
      expect(filled).toEqual(expected);
    }
  });

  it('leaves a database whose recorded version is newer alone', async () => {
    await server.sql.execute(
      'CREATE TABLE _migrations (version INTEGER PRIMARY KEY, applied_at TEXT NOT NULL)',
    );
    await server.sql.execute('INSERT INTO _migrations (version, applied_at) VALUES (?, ?)', [
      LATEST + 1,
      T0,
    ]);
    await expect(runMigrations(server.sql)).resolves.toBeUndefined();
    expect((await objects(server.sql)).map((o) => o.name)).toEqual(['_migrations']);
    expect(await server.sql.select('SELECT * FROM _migrations')).toEqual([
      { version: LATEST + 1, applied_at: T0 },
    ]);
  });

  it('restores a lost _migrations table and keeps the data', async () => {
    await runMigrations(server.sql);
    await seed(server.sql);
    const data = await dump(server.sql);
    await server.sql.execute('DROP TABLE _migrations');
    await runMigrations(server.sql);
    expect(await server.sql.select('SELECT version FROM _migrations')).toEqual(ALL_VERSIONS);
    expect(await dump(server.sql)).toEqual(data);
    expect(data.payments).toHaveLength(1);
  });

  it('passes a failing statement on without recording the version; the next run completes', async () => {
    const { sql } = recording(server.sql, (text) => text.includes('IF NOT EXISTS invoices '));
    await expect(runMigrations(sql)).rejects.toThrow('injected failure');
    expect(await server.sql.select('SELECT * FROM _migrations')).toEqual([]);
    expect((await objects(server.sql)).map((o) => o.name)).toContain('clients');
    await runMigrations(server.sql);
    expect(await server.sql.select('SELECT version FROM _migrations')).toEqual(ALL_VERSIONS);
    expect((await objects(server.sql)).filter((o) => o.type === 'table')).toHaveLength(12);
  });

  it('has the schema column for column, with its references and indexes', async () => {
    const db = server.sql;
    await runMigrations(db);
    for (const [table, columns] of Object.entries(EXPECTED_COLUMNS)) {
      const info = await db.select<{
        name: string;
        type: string;
        notnull: number;
        dflt_value: string | null;
        pk: number;
      }>('SELECT name, type, "notnull", dflt_value, pk FROM pragma_table_info(?) ORDER BY cid', [
        table,
      ]);
      expect(
        info.map((c) => [c.name, c.type, c.notnull, c.dflt_value, c.pk]),
        table,
      ).toEqual(columns);
      if (table !== '_migrations')
        expect(TABLE_COLUMNS[table as keyof typeof TABLE_COLUMNS]).toEqual(
          columns.map((c) => c[0]),
        );
    }
    for (const [table, expected] of Object.entries(EXPECTED_REFERENCES)) {
      const refs = await db.select<{ from: string; table: string; to: string; on_delete: string }>(
        'SELECT "from", "table", "to", on_delete FROM pragma_foreign_key_list(?)',
        [table],
      );
      const got = refs
        .map((r) => [r.from, r.table, r.to, r.on_delete])
        .sort((a, b) => a[0].localeCompare(b[0]));
      expect(got, table).toEqual(expected);
    }

    for (const [name, [table, columns, unique]] of Object.entries(EXPECTED_INDEXES)) {
      const list = await db.select<{ name: string; unique: number; origin: string }>(
        'SELECT name, "unique", origin FROM pragma_index_list(?) WHERE name = ?',
        [table, name],
      );
      expect(list, name).toEqual([{ name, unique, origin: 'c' }]);
      const cols = await db.select<{ name: string }>(
        'SELECT name FROM pragma_index_info(?) ORDER BY seqno',
        [name],
      );
      expect(
        cols.map((c) => c.name),
        name,
      ).toEqual(columns);
    }

    // The two uniqueness rules: users.email (case-insensitive) and invoices(user_id, number).
    const uniques = async (table: string) => {
      const list = await db.select<{ name: string }>(
        "SELECT name FROM pragma_index_list(?) WHERE origin = 'u'",
        [table],
      );
      const out: { columns: string[]; collations: string[] }[] = [];
      for (const { name } of list) {
        const cols = await db.select<{ name: string; coll: string }>(
          'SELECT name, coll FROM pragma_index_xinfo(?) WHERE key = 1 ORDER BY seqno',
          [name],
        );
        out.push({ columns: cols.map((c) => c.name), collations: cols.map((c) => c.coll) });
      }
      return out;
    };
    expect(await uniques('users')).toEqual([{ columns: ['email'], collations: ['NOCASE'] }]);
    expect(await uniques('invoices')).toEqual([
      { columns: ['user_id', 'number'], collations: ['BINARY', 'BINARY'] },
    ]);
    for (const t of ['settings', 'clients', 'invoice_items', 'payments'])
      expect(await uniques(t), t).toEqual([]);
  });

  it('fills the defaults of a bare settings row', async () => {
    await runMigrations(server.sql);
    await seed(server.sql);
    const [row] = await server.sql.select('SELECT * FROM settings WHERE user_id = ?', ['u1']);
    expect(row).toEqual({
      user_id: 'u1',
      business_name: '',
      logo: '',
      address: '',
      email: '',
      phone: '',
      website: '',
      tax_id: '',
      default_currency: 'USD',
      invoice_prefix: 'INV-',
      quote_prefix: 'QT-',
      next_invoice_no: 1,
      next_quote_no: 1,
      payment_terms: 'Payment is due within 7 days of the invoice date.',
      default_notes: '',
      default_tax_rate: 0,
      tax_label: 'Tax',
      default_due_days: 7,
      template: 'classic',
      guest_post_fields: 0,
      last_backup_at: '',
      credit_prefix: 'CN-',
      next_credit_no: 1,
      reminder_first: DEFAULT_REMINDERS.first,
      reminder_second: DEFAULT_REMINDERS.second,
      reminder_final: DEFAULT_REMINDERS.final,
      street: '',
      post_code: '',
      city: '',
      country: '',
      vat_id: '',
      electronic_address: '',
      iban: '',
      bic: '',
      account_name: '',
      einvoice_in_pdf: 0,
      einvoice_syntax: 'cii',
    });
  });

  describe('refusals', () => {
    beforeEach(async () => {
      await runMigrations(server.sql);
      await seed(server.sql);
    });
    const doc = (id: string, user_id: string, number: string, client_id: string | null = null) => ({
      id,
      user_id,
      client_id,
      number,
      issue_date: '2025-03-05',
      currency: 'USD',
      created_at: T0,
      updated_at: T0,
    });

    it('refuses a second document number per account, across both document types', async () => {
      await expect(
        insertRow(server.sql, 'invoices', { ...doc('d2', 'u1', 'INV-1'), doc_type: 'quotation' }),
      ).rejects.toThrow(/UNIQUE constraint failed: invoices\.user_id, invoices\.number/);
      await expect(
        insertRow(server.sql, 'invoices', doc('d3', 'u2', 'INV-1')),
      ).resolves.toBeUndefined();
      // numbers compare exactly: another case is another number
      await expect(
        insertRow(server.sql, 'invoices', doc('d4', 'u1', 'inv-1')),
      ).resolves.toBeUndefined();
    });

    it('refuses an e-mail that differs only in ASCII case', async () => {
      const user = {
        id: 'u3',
        email: 'ANA@Example.COM',
        name: 'A',
        password_hash: 'p',
        recovery_hash: 'r',
        created_at: T0,
      };
      await expect(insertRow(server.sql, 'users', user)).rejects.toThrow(
        /UNIQUE constraint failed: users\.email/,
      );
    });

    it.each([
      ['a document whose client does not exist', 'invoices', doc('d9', 'u1', 'INV-9', 'nope')],
      ['a document of an unknown account', 'invoices', doc('d9', 'nobody', 'INV-9')],
      [
        'an item of an unknown document',
        'invoice_items',
        { id: 'i9', invoice_id: 'nope', position: 0, name: 'X' },
      ],
      [
        'a payment of an unknown document',
        'payments',
        {
          id: 'p9',
          user_id: 'u1',
          invoice_id: 'nope',
          amount: 1,
          date: '2025-03-05',
          method: 'Cash',
          created_at: T0,
        },
      ],
      [
        'a client of an unknown account',
        'clients',
        { id: 'c9', user_id: 'nobody', name: 'X', created_at: T0, updated_at: T0 },
      ],
    ] as const)('refuses %s', async (_what, table, record) => {
      await expect(insertRow(server.sql, table, record)).rejects.toThrow(
        /FOREIGN KEY constraint failed/,
      );
    });

    it('refuses a missing required value', async () => {
      await expect(
        insertRow(server.sql, 'clients', {
          id: 'c8',
          user_id: 'u1',
          name: null,
          created_at: T0,
          updated_at: T0,
        }),
      ).rejects.toThrow(/NOT NULL constraint failed: clients\.name/);
    });

    it('clears client_id when the client goes and cascades a document to its items and payments', async () => {
      await server.sql.execute('DELETE FROM clients WHERE id = ?', ['c1']);
      expect(
        await server.sql.select('SELECT client_id, client_name FROM invoices WHERE id = ?', ['d1']),
      ).toEqual([{ client_id: null, client_name: '' }]);
      await server.sql.execute('DELETE FROM invoices WHERE id = ?', ['d1']);
      expect(
        await server.sql.select('SELECT id FROM invoice_items UNION ALL SELECT id FROM payments'),
      ).toEqual([]);
    });

    it('writes rows with updateRows under a bound condition', async () => {
      await updateRows(
        server.sql,
        'settings',
        { next_invoice_no: 8, tax_label: 'VAT' },
        'user_id = ?',
        ['u1'],
      );
      await updateRows(server.sql, 'settings', { next_invoice_no: 99 }, 'user_id = ?', ['u2']);
      expect(
        await server.sql.select('SELECT user_id, next_invoice_no, tax_label FROM settings'),
      ).toEqual([{ user_id: 'u1', next_invoice_no: 8, tax_label: 'VAT' }]);
    });
  });
});
