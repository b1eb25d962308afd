// Accounts with their data written straight through the data services (over the
// server's SQL endpoint, as the browser variant does), so list tests start from
// a known state without clicking through the editor hundreds of times.
import { execFile } from 'node:child_process';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import type { Browser, Page } from 'playwright-core';
import { AuthService, DataService, runMigrations } from '../../ui/core';
import type { DocumentInput } from '../../ui/core';
import { cookieSql, sessionCookie } from '../../ui/test/server';
import type { Sql } from '../../ui/platform/types';
import { newCredentials, openApp, type ContextOptions, type RunningServer } from '../harness';

const CHECKS_DIR = dirname(fileURLToPath(import.meta.url));

export interface PreparedAccount {
  userId: string;
  name: string;
  repo: DataService;
  sql: Sql;
}

/** A new account whose data services talk to `server` from this process. */
export async function prepareAccount(
  server: RunningServer,
  name?: string,
): Promise<PreparedAccount> {
  const sql = cookieSql(server.origin, await sessionCookie(server.entryUrl));
  await runMigrations(sql);
  const credentials = newCredentials();
  const { user } = await new AuthService(sql).register(
    name ?? credentials.name,
    credentials.email,
    credentials.password,
  );
  return { userId: user.id, name: user.name, repo: new DataService(sql, user.id), sql };
}

/** A browser profile signed in as the account (its remembered id), on `route`. */
export async function openAs(
  browser: Browser,
  server: RunningServer,
  account: PreparedAccount,
  route: string,
  options: ContextOptions = {},
): Promise<Page> {
  const { page } = await openApp(browser, server, undefined, options);
  await page.evaluate((id) => localStorage.setItem('session-user', id), account.userId);
  await page.goto(`${server.origin}/#${route}`);
  await page.reload();
  // The top bar, not the sidebar: on narrow windows the sidebar is a closed drawer.
  await page.locator('.topbar').waitFor();
  return page;
}

/** A minimal valid document with one item worth `total`. */
export function documentInput(fields: Partial<DocumentInput> & { total: number }): DocumentInput {
  const { total, ...rest } = fields;
  return {
    doc_type: 'invoice',
    number: '',
    issue_date: '2025-01-15',
    due_date: '',
    currency: 'USD',
    state: 'Sent',
    client_name: 'Client',
    template: 'classic',
    items: [
      {
        name: 'Work',
        quantity: 1,
        unit_price: total,
        discount: 0,
        discount_type: 'percent',
        tax_rate: 0,
      },
    ],
    ...rest,
  } as DocumentInput;
}

/** The local calendar date `months` months before today's month, on day `day`. */
export function monthsAgo(months: number, day = 10): string {
  const now = new Date();
  const d = new Date(now.getFullYear(), now.getMonth() - months, day);
  return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
}

export interface CsvReport {
  bom: boolean;
  crlfOnly: boolean;
  finalLineBreak: boolean;
  rows: string[][];
}

/** Reads a saved CSV file with Python's csv module, independently of the code that wrote it. */
export async function readCsvWithPython(path: string): Promise<CsvReport> {
  const { stdout } = await promisify(execFile)('python3', [join(CHECKS_DIR, 'read_csv.py'), path]);
  return JSON.parse(stdout) as CsvReport;
}

/** Clicks a button that saves a file and returns where the browser put it. */
export async function downloadFrom(
  page: Page,
  click: () => Promise<void>,
): Promise<{ path: string; name: string }> {
  const [download] = await Promise.all([page.waitForEvent('download'), click()]);
  const path = await download.path();
  if (!path) throw new Error('the download did not complete');
  return { path, name: download.suggestedFilename() };
}
