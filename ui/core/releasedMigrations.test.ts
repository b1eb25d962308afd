import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Sql } from '../platform/types';
import { startTestServer, type TestServer } from '../test/server';
import { MIGRATIONS, runMigrations } from './schema';

// Every version as it went out, statement for statement. A database that
// reached version k ran exactly these texts, so they may never change: a new
// column or table is a new version appended to MIGRATIONS, and this list then
// grows by that version once it is released.
const RELEASED: readonly (readonly string[])[] = [
  // version 1
  [
    'CREATE TABLE IF NOT EXISTS users (\n  id TEXT PRIMARY KEY,\n  email TEXT NOT NULL UNIQUE COLLATE NOCASE,\n  name TEXT NOT NULL,\n  password_hash TEXT NOT NULL,\n  recovery_hash TEXT NOT NULL,\n  created_at TEXT NOT NULL\n)',
    "CREATE TABLE IF NOT EXISTS settings (\n  user_id TEXT PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE,\n  business_name TEXT NOT NULL DEFAULT '',\n  logo TEXT NOT NULL DEFAULT '',\n  address TEXT NOT NULL DEFAULT '',\n  email TEXT NOT NULL DEFAULT '',\n  phone TEXT NOT NULL DEFAULT '',\n  website TEXT NOT NULL DEFAULT '',\n  tax_id TEXT NOT NULL DEFAULT '',\n  default_currency TEXT NOT NULL DEFAULT 'USD',\n  invoice_prefix TEXT NOT NULL DEFAULT 'INV-',\n  quote_prefix TEXT NOT NULL DEFAULT 'QT-',\n  next_invoice_no INTEGER NOT NULL DEFAULT 1,\n  next_quote_no INTEGER NOT NULL DEFAULT 1,\n  payment_terms TEXT NOT NULL DEFAULT 'Payment is due within 7 days of the invoice date.',\n  default_notes TEXT NOT NULL DEFAULT '',\n  default_tax_rate REAL NOT NULL DEFAULT 0,\n  tax_label TEXT NOT NULL DEFAULT 'Tax',\n  default_due_days INTEGER NOT NULL DEFAULT 7,\n  template TEXT NOT NULL DEFAULT 'classic',\n  guest_post_fields INTEGER NOT NULL DEFAULT 0,\n  last_backup_at TEXT NOT NULL DEFAULT ''\n)",
    "CREATE TABLE IF NOT EXISTS clients (\n  id TEXT PRIMARY KEY,\n  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,\n  name TEXT NOT NULL,\n  company TEXT NOT NULL DEFAULT '',\n  email TEXT NOT NULL DEFAULT '',\n  address TEXT NOT NULL DEFAULT '',\n  phone TEXT NOT NULL DEFAULT '',\n  created_at TEXT NOT NULL,\n  updated_at TEXT NOT NULL\n)",
    'CREATE INDEX IF NOT EXISTS idx_clients_user ON clients(user_id, name)',
    "CREATE TABLE IF NOT EXISTS invoices (\n  id TEXT PRIMARY KEY,\n  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,\n  client_id TEXT DEFAULT NULL REFERENCES clients(id) ON DELETE SET NULL,\n  doc_type TEXT NOT NULL DEFAULT 'invoice',\n  number TEXT NOT NULL,\n  issue_date TEXT NOT NULL,\n  due_date TEXT NOT NULL DEFAULT '',\n  currency TEXT NOT NULL,\n  state TEXT NOT NULL DEFAULT 'Sent',\n  biz_name TEXT NOT NULL DEFAULT '',\n  biz_logo TEXT NOT NULL DEFAULT '',\n  biz_address TEXT NOT NULL DEFAULT '',\n  biz_email TEXT NOT NULL DEFAULT '',\n  biz_phone TEXT NOT NULL DEFAULT '',\n  biz_website TEXT NOT NULL DEFAULT '',\n  biz_tax_id TEXT NOT NULL DEFAULT '',\n  client_name TEXT NOT NULL DEFAULT '',\n  client_company TEXT NOT NULL DEFAULT '',\n  client_email TEXT NOT NULL DEFAULT '',\n  client_address TEXT NOT NULL DEFAULT '',\n  client_phone TEXT NOT NULL DEFAULT '',\n  notes TEXT NOT NULL DEFAULT '',\n  terms TEXT NOT NULL DEFAULT '',\n  template TEXT NOT NULL DEFAULT 'classic',\n  tax_label TEXT NOT NULL DEFAULT 'Tax',\n  subtotal REAL NOT NULL DEFAULT 0,\n  discount_total REAL NOT NULL DEFAULT 0,\n  tax_total REAL NOT NULL DEFAULT 0,\n  grand_total REAL NOT NULL DEFAULT 0,\n  amount_paid REAL NOT NULL DEFAULT 0,\n  converted_to TEXT DEFAULT NULL,\n  created_at TEXT NOT NULL,\n  updated_at TEXT NOT NULL,\n  UNIQUE(user_id, number)\n)",
    'CREATE INDEX IF NOT EXISTS idx_invoices_user_date ON invoices(user_id, issue_date)',
    'CREATE INDEX IF NOT EXISTS idx_invoices_client ON invoices(client_id)',
    "CREATE TABLE IF NOT EXISTS invoice_items (\n  id TEXT PRIMARY KEY,\n  invoice_id TEXT NOT NULL REFERENCES invoices(id) ON DELETE CASCADE,\n  position INTEGER NOT NULL,\n  name TEXT NOT NULL,\n  description TEXT NOT NULL DEFAULT '',\n  quantity REAL NOT NULL DEFAULT 1,\n  unit_price REAL NOT NULL DEFAULT 0,\n  discount REAL NOT NULL DEFAULT 0,\n  discount_type TEXT NOT NULL DEFAULT 'percent',\n  tax_rate REAL NOT NULL DEFAULT 0,\n  target_url TEXT NOT NULL DEFAULT '',\n  anchor_text TEXT NOT NULL DEFAULT '',\n  live_link TEXT NOT NULL DEFAULT ''\n)",
    'CREATE INDEX IF NOT EXISTS idx_items_invoice ON invoice_items(invoice_id, position)',
    "CREATE TABLE IF NOT EXISTS payments (\n  id TEXT PRIMARY KEY,\n  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,\n  invoice_id TEXT NOT NULL REFERENCES invoices(id) ON DELETE CASCADE,\n  amount REAL NOT NULL,\n  date TEXT NOT NULL,\n  method TEXT NOT NULL,\n  reference TEXT NOT NULL DEFAULT '',\n  note TEXT NOT NULL DEFAULT '',\n  is_adjustment INTEGER NOT NULL DEFAULT 0,\n  created_at TEXT NOT NULL\n)",
    'CREATE INDEX IF NOT EXISTS idx_payments_invoice ON payments(invoice_id)',
    'CREATE INDEX IF NOT EXISTS idx_payments_user_date ON payments(user_id, date)',
  ],
  // version 2
  [
    "CREATE TABLE IF NOT EXISTS saved_items (\n  id TEXT PRIMARY KEY,\n  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,\n  name TEXT NOT NULL,\n  description TEXT NOT NULL DEFAULT '',\n  unit_price REAL NOT NULL DEFAULT 0,\n  currency TEXT NOT NULL DEFAULT '',\n  tax_rate REAL NOT NULL DEFAULT 0,\n  discount REAL NOT NULL DEFAULT 0,\n  discount_type TEXT NOT NULL DEFAULT 'percent',\n  unit TEXT NOT NULL DEFAULT '',\n  created_at TEXT NOT NULL,\n  updated_at TEXT NOT NULL\n)",
    'CREATE UNIQUE INDEX IF NOT EXISTS idx_saved_items_name ON saved_items(user_id, name COLLATE NOCASE)',
    "CREATE TABLE IF NOT EXISTS recurring_schedules (\n  id TEXT PRIMARY KEY,\n  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,\n  client_id TEXT DEFAULT NULL REFERENCES clients(id) ON DELETE SET NULL,\n  currency TEXT NOT NULL,\n  client_name TEXT NOT NULL DEFAULT '',\n  client_company TEXT NOT NULL DEFAULT '',\n  client_email TEXT NOT NULL DEFAULT '',\n  client_address TEXT NOT NULL DEFAULT '',\n  client_phone TEXT NOT NULL DEFAULT '',\n  notes TEXT NOT NULL DEFAULT '',\n  terms TEXT NOT NULL DEFAULT '',\n  template TEXT NOT NULL DEFAULT 'classic',\n  tax_label TEXT NOT NULL DEFAULT 'Tax',\n  grand_total REAL NOT NULL DEFAULT 0,\n  frequency TEXT NOT NULL DEFAULT 'month',\n  interval_count INTEGER NOT NULL DEFAULT 1,\n  anchor_day INTEGER NOT NULL DEFAULT 1,\n  start_date TEXT NOT NULL,\n  next_issue_date TEXT NOT NULL,\n  end_kind TEXT NOT NULL DEFAULT 'never',\n  end_count INTEGER NOT NULL DEFAULT 0,\n  end_date TEXT NOT NULL DEFAULT '',\n  made_state TEXT NOT NULL DEFAULT 'Draft',\n  due_days INTEGER NOT NULL DEFAULT 7,\n  active INTEGER NOT NULL DEFAULT 1,\n  made_count INTEGER NOT NULL DEFAULT 0,\n  last_error TEXT NOT NULL DEFAULT '',\n  created_at TEXT NOT NULL,\n  updated_at TEXT NOT NULL\n)",
    'CREATE INDEX IF NOT EXISTS idx_recurring_user_next ON recurring_schedules(user_id, next_issue_date)',
    "CREATE TABLE IF NOT EXISTS recurring_items (\n  id TEXT PRIMARY KEY,\n  schedule_id TEXT NOT NULL REFERENCES recurring_schedules(id) ON DELETE CASCADE,\n  position INTEGER NOT NULL,\n  name TEXT NOT NULL,\n  description TEXT NOT NULL DEFAULT '',\n  quantity REAL NOT NULL DEFAULT 1,\n  unit_price REAL NOT NULL DEFAULT 0,\n  discount REAL NOT NULL DEFAULT 0,\n  discount_type TEXT NOT NULL DEFAULT 'percent',\n  tax_rate REAL NOT NULL DEFAULT 0,\n  target_url TEXT NOT NULL DEFAULT '',\n  anchor_text TEXT NOT NULL DEFAULT '',\n  live_link TEXT NOT NULL DEFAULT ''\n)",
    'CREATE INDEX IF NOT EXISTS idx_recurring_items_schedule ON recurring_items(schedule_id, position)',
    'CREATE TABLE IF NOT EXISTS recurring_made (\n  schedule_id TEXT NOT NULL REFERENCES recurring_schedules(id) ON DELETE CASCADE,\n  period_date TEXT NOT NULL,\n  invoice_id TEXT NOT NULL,\n  made_at TEXT NOT NULL,\n  PRIMARY KEY (schedule_id, period_date)\n)',
    'CREATE INDEX IF NOT EXISTS idx_recurring_made_invoice ON recurring_made(invoice_id)',
  ],
  // version 3
  [
    "ALTER TABLE settings ADD COLUMN credit_prefix TEXT NOT NULL DEFAULT 'CN-'",
    'ALTER TABLE settings ADD COLUMN next_credit_no INTEGER NOT NULL DEFAULT 1',
    "ALTER TABLE settings ADD COLUMN reminder_first TEXT NOT NULL DEFAULT 'Dear {client_name},\n\nThis is a friendly reminder that invoice {number} of {issue_date} was due on {due_date}. The amount of {amount_due} is now {days_overdue} days overdue.\n\nIf you have already paid, please ignore this message.\n\nKind regards,\n{business_name}'",
    "ALTER TABLE settings ADD COLUMN reminder_second TEXT NOT NULL DEFAULT 'Dear {client_name},\n\nWe have not yet received payment of {amount_due} for invoice {number}, due on {due_date} and now {days_overdue} days overdue. Please arrange payment at your earliest convenience.\n\nKind regards,\n{business_name}'",
    "ALTER TABLE settings ADD COLUMN reminder_final TEXT NOT NULL DEFAULT 'Dear {client_name},\n\nThis is our final reminder: invoice {number} for {amount_due} is {days_overdue} days overdue (due on {due_date}). Please pay it within 7 days.\n\nRegards,\n{business_name}'",
    'ALTER TABLE invoices ADD COLUMN credit_of TEXT DEFAULT NULL',
    'ALTER TABLE payments ADD COLUMN is_refund INTEGER NOT NULL DEFAULT 0',
    'CREATE INDEX IF NOT EXISTS idx_invoices_credit_of ON invoices(credit_of)',
    'CREATE TABLE IF NOT EXISTS reminders (\n  id TEXT PRIMARY KEY,\n  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,\n  invoice_id TEXT NOT NULL REFERENCES invoices(id) ON DELETE CASCADE,\n  date TEXT NOT NULL,\n  template TEXT NOT NULL,\n  channel TEXT NOT NULL,\n  created_at TEXT NOT NULL\n)',
    'CREATE INDEX IF NOT EXISTS idx_reminders_invoice ON reminders(invoice_id)',
  ],
  // version 4
  [
    "ALTER TABLE settings ADD COLUMN street TEXT NOT NULL DEFAULT ''",
    "ALTER TABLE settings ADD COLUMN post_code TEXT NOT NULL DEFAULT ''",
    "ALTER TABLE settings ADD COLUMN city TEXT NOT NULL DEFAULT ''",
    "ALTER TABLE settings ADD COLUMN country TEXT NOT NULL DEFAULT ''",
    "ALTER TABLE settings ADD COLUMN vat_id TEXT NOT NULL DEFAULT ''",
    "ALTER TABLE settings ADD COLUMN electronic_address TEXT NOT NULL DEFAULT ''",
    "ALTER TABLE settings ADD COLUMN iban TEXT NOT NULL DEFAULT ''",
    "ALTER TABLE settings ADD COLUMN bic TEXT NOT NULL DEFAULT ''",
    "ALTER TABLE settings ADD COLUMN account_name TEXT NOT NULL DEFAULT ''",
    'ALTER TABLE settings ADD COLUMN einvoice_in_pdf INTEGER NOT NULL DEFAULT 0',
    "ALTER TABLE settings ADD COLUMN einvoice_syntax TEXT NOT NULL DEFAULT 'cii'",
    "ALTER TABLE clients ADD COLUMN street TEXT NOT NULL DEFAULT ''",
    "ALTER TABLE clients ADD COLUMN post_code TEXT NOT NULL DEFAULT ''",
    "ALTER TABLE clients ADD COLUMN city TEXT NOT NULL DEFAULT ''",
    "ALTER TABLE clients ADD COLUMN country TEXT NOT NULL DEFAULT ''",
    "ALTER TABLE clients ADD COLUMN vat_id TEXT NOT NULL DEFAULT ''",
    "ALTER TABLE clients ADD COLUMN electronic_address TEXT NOT NULL DEFAULT ''",
    "ALTER TABLE clients ADD COLUMN buyer_reference TEXT NOT NULL DEFAULT ''",
    "ALTER TABLE invoices ADD COLUMN biz_street TEXT NOT NULL DEFAULT ''",
    "ALTER TABLE invoices ADD COLUMN biz_post_code TEXT NOT NULL DEFAULT ''",
    "ALTER TABLE invoices ADD COLUMN biz_city TEXT NOT NULL DEFAULT ''",
    "ALTER TABLE invoices ADD COLUMN biz_country TEXT NOT NULL DEFAULT ''",
    "ALTER TABLE invoices ADD COLUMN biz_vat_id TEXT NOT NULL DEFAULT ''",
    "ALTER TABLE invoices ADD COLUMN biz_electronic_address TEXT NOT NULL DEFAULT ''",
    "ALTER TABLE invoices ADD COLUMN biz_iban TEXT NOT NULL DEFAULT ''",
    "ALTER TABLE invoices ADD COLUMN biz_bic TEXT NOT NULL DEFAULT ''",
    "ALTER TABLE invoices ADD COLUMN biz_account_name TEXT NOT NULL DEFAULT ''",
    "ALTER TABLE invoices ADD COLUMN client_street TEXT NOT NULL DEFAULT ''",
    "ALTER TABLE invoices ADD COLUMN client_post_code TEXT NOT NULL DEFAULT ''",
    "ALTER TABLE invoices ADD COLUMN client_city TEXT NOT NULL DEFAULT ''",
    "ALTER TABLE invoices ADD COLUMN client_country TEXT NOT NULL DEFAULT ''",
    "ALTER TABLE invoices ADD COLUMN client_vat_id TEXT NOT NULL DEFAULT ''",
    "ALTER TABLE invoices ADD COLUMN client_electronic_address TEXT NOT NULL DEFAULT ''",
    "ALTER TABLE invoices ADD COLUMN buyer_reference TEXT NOT NULL DEFAULT ''",
    "ALTER TABLE invoices ADD COLUMN order_reference TEXT NOT NULL DEFAULT ''",
    "ALTER TABLE invoice_items ADD COLUMN unit TEXT NOT NULL DEFAULT ''",
    "ALTER TABLE invoice_items ADD COLUMN vat_category TEXT NOT NULL DEFAULT ''",
    "ALTER TABLE invoice_items ADD COLUMN vat_exemption_reason TEXT NOT NULL DEFAULT ''",
    "ALTER TABLE recurring_schedules ADD COLUMN client_street TEXT NOT NULL DEFAULT ''",
    "ALTER TABLE recurring_schedules ADD COLUMN client_post_code TEXT NOT NULL DEFAULT ''",
    "ALTER TABLE recurring_schedules ADD COLUMN client_city TEXT NOT NULL DEFAULT ''",
    "ALTER TABLE recurring_schedules ADD COLUMN client_country TEXT NOT NULL DEFAULT ''",
    "ALTER TABLE recurring_schedules ADD COLUMN client_vat_id TEXT NOT NULL DEFAULT ''",
    "ALTER TABLE recurring_schedules ADD COLUMN client_electronic_address TEXT NOT NULL DEFAULT ''",
    "ALTER TABLE recurring_schedules ADD COLUMN buyer_reference TEXT NOT NULL DEFAULT ''",
    "ALTER TABLE recurring_schedules ADD COLUMN order_reference TEXT NOT NULL DEFAULT ''",
    "ALTER TABLE recurring_items ADD COLUMN unit TEXT NOT NULL DEFAULT ''",
    "ALTER TABLE recurring_items ADD COLUMN vat_category TEXT NOT NULL DEFAULT ''",
    "ALTER TABLE recurring_items ADD COLUMN vat_exemption_reason TEXT NOT NULL DEFAULT ''",
    "ALTER TABLE saved_items ADD COLUMN vat_category TEXT NOT NULL DEFAULT ''",
    "ALTER TABLE saved_items ADD COLUMN vat_exemption_reason TEXT NOT NULL DEFAULT ''",
  ],
  // version 5
  [
    'CREATE INDEX IF NOT EXISTS idx_invoices_user_list ON invoices(user_id, issue_date, created_at, id)',
    'CREATE INDEX IF NOT EXISTS idx_invoices_user_type_list ON invoices(user_id, doc_type, issue_date, created_at, id)',
  ],
  // version 6
  ['CREATE INDEX IF NOT EXISTS idx_payments_user_list ON payments(user_id, date, created_at, id)'],
  // version 7
  [
    'CREATE INDEX IF NOT EXISTS idx_invoices_user_type_currency ON invoices(user_id, doc_type, currency, issue_date, created_at, id, state, grand_total, amount_paid, due_date, client_id, credit_of)',
  ],
];

/** Everything a statement can see of the schema: the stored texts and every table's columns. */
async function schemaOf(sql: Sql) {
  const objects = await sql.select<{ type: string; name: string; tbl_name: string; sql: string }>(
    "SELECT type, name, tbl_name, sql FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY type, name",
  );
  const columns: Record<string, unknown[]> = {};
  for (const { name } of objects.filter((o) => o.type === 'table')) {
    columns[name] = await sql.select(
      'SELECT cid, name, type, "notnull", dflt_value, pk FROM pragma_table_info(?) ORDER BY cid',
      [name],
    );
  }
  return { objects, columns };
}

/** Newest first, so no table goes before one that refers to it. */
async function dropEverything(sql: Sql) {
  const tables = await sql.select<{ name: string }>(
    "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY rowid DESC",
  );
  for (const { name } of tables) await sql.execute(`DROP TABLE ${name}`);
}

describe('released versions', () => {
  it('are still the statements that went out', () => {
    expect(MIGRATIONS.slice(0, RELEASED.length)).toEqual(RELEASED);
  });

  describe('against tarvelo-server', () => {
    let server: TestServer;
    let fresh: Awaited<ReturnType<typeof schemaOf>>;
    beforeAll(async () => {
      server = await startTestServer();
      await runMigrations(server.sql);
      fresh = await schemaOf(server.sql);
    });
    afterAll(async () => {
      await server?.stop();
    });

    it.each(RELEASED.map((_, i) => i + 1))(
      'upgrades a database left at version %i to the schema of a fresh one',
      async (version) => {
        await dropEverything(server.sql);
        await server.sql.execute(
          'CREATE TABLE _migrations (\n  version INTEGER PRIMARY KEY,\n  applied_at TEXT NOT NULL\n)',
        );
        for (let v = 1; v <= version; v++) {
          for (const statement of RELEASED[v - 1]) await server.sql.execute(statement);
          await server.sql.execute('INSERT INTO _migrations VALUES (?, ?)', [v, 'then']);
        }
        await runMigrations(server.sql);
        expect(await schemaOf(server.sql)).toEqual(fresh);
      },
    );
  });
});
