// Shared by the data-core test files: a migrated database on a real server and
// accounts made without the slow password hashing where a test does not need it.
import { afterAll, beforeAll, expect } from 'vitest';
import type { Sql } from '../platform';
import { startTestServer, withCookie, type TestServer } from './server';
import { createWebPlatform } from '../platform/web';
import { runMigrations } from '../core/schema';
import { DataService } from '../core/dataService';
import type { DocumentInput, LineItemInput } from '../core/documents';
import type { ScheduleSettingsInput } from '../core/recurring';
import { newId } from '../core/text';
import { nowIso } from '../core/dates';

export async function startMigratedServer(): Promise<TestServer> {
  const server = await startTestServer();
  await runMigrations(server.sql);
  return server;
}

/**
 * One migrated server for the whole calling test file, started before its
 * tests and stopped after them. `sql` is read on use because the server only
 * exists once beforeAll has run.
 */
export function setUpMigratedServer(): {
  readonly sql: Sql;
  /** The same account's Sql sending batches in parts of about `partChars`, every request's mode recorded. */
  partedSql(partChars: number): { sql: Sql; modes: string[] };
} {
  let server: TestServer | undefined;
  beforeAll(async () => {
    server = await startMigratedServer();
  });
  afterAll(async () => {
    await server?.stop();
  });
  const running = () => {
    if (!server) throw new Error('the test server is not running');
    return server;
  };
  return {
    get sql(): Sql {
      return running().sql;
    },
    partedSql(partChars: number) {
      const { baseUrl, cookie } = running();
      const modes: string[] = [];
      const send: typeof fetch = (input, init) => {
        const body = init?.body;
        const text = body instanceof Uint8Array ? new TextDecoder().decode(body) : String(body);
        modes.push((JSON.parse(text) as { mode: string }).mode);
        return withCookie(cookie)(input, init);
      };
      return { sql: createWebPlatform({ baseUrl, fetch: send, partChars }).sql, modes };
    },
  };
}

/** Runs a call that must be refused and gives back the AppError's message and field. */
export async function failure(run: () => unknown): Promise<{ message: string; field?: string }> {
  try {
    await run();
  } catch (e) {
    const error = e as { name: string; message: string; field?: string };
    expect(error.name).toBe('AppError');
    return { message: error.message, field: error.field };
  }
  throw new Error('expected the call to fail');
}

/** A users row with placeholder hashes and its default settings row. */
export async function newAccount(sql: Sql): Promise<DataService> {
  const id = newId();
  await sql.execute(
    'INSERT INTO users (id, email, name, password_hash, recovery_hash, created_at) VALUES (?, ?, ?, ?, ?, ?)',
    [id, `${id}@example.com`, 'Test Owner', 'x', 'x', nowIso()],
  );
  await sql.execute('INSERT INTO settings (user_id) VALUES (?)', [id]);
  return new DataService(sql, id);
}

export function item(overrides: LineItemInput = {}): LineItemInput {
  return {
    name: 'Work',
    quantity: 1,
    unit_price: 100,
    discount: 0,
    discount_type: 'percent',
    tax_rate: 0,
    ...overrides,
  };
}

export function invoiceInput(overrides: DocumentInput = {}): DocumentInput {
  return {
    doc_type: 'invoice',
    number: '',
    issue_date: '2025-03-01',
    due_date: '2025-03-15',
    currency: 'USD',
    state: 'Sent',
    client_name: 'Ann Lee',
    client_email: 'ann@example.com',
    biz_name: 'Studio',
    items: [item()],
    ...overrides,
  };
}

export async function countRows(
  sql: Sql,
  table: string,
  where = '1 = 1',
  params: (string | number)[] = [],
): Promise<number> {
  const rows = await sql.select<{ n: number }>(
    `SELECT COUNT(*) AS n FROM ${table} WHERE ${where}`,
    params,
  );
  return rows[0].n;
}

/** A monthly schedule from 10 January 2027 that never ends and makes drafts due in a week. */
export function monthlyDrafts(
  overrides: Partial<ScheduleSettingsInput> = {},
): ScheduleSettingsInput {
  return {
    frequency: 'month',
    interval_count: 1,
    next_issue_date: '2027-01-10',
    end_kind: 'never',
    made_state: 'Draft',
    due_days: 7,
    ...overrides,
  };
}

/** A German seller with every detail an e-invoice asks for. */
export const SELLER_DE = {
  street: 'Am Markt 1',
  post_code: '10115',
  city: 'Berlin',
  country: 'DE',
  vat_id: 'DE123456789',
  electronic_address: 'billing@studio.de',
  iban: 'DE89370400440532013000',
  bic: 'DEUTDEFF',
  account_name: 'Studio GmbH',
};
