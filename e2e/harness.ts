// Browser-test harness: a real tarvelo-server on a throw-away database and
// Debian's Chromium driven by playwright-core, with helpers for the states
// most tests start from (a fresh account, a signed-in page).
import {
  chromium,
  type Browser,
  type BrowserContext,
  type Locator,
  type Page,
} from 'playwright-core';
import { afterAll, beforeAll, expect } from 'vitest';
import { spawnServer, type ServerProcess } from '../ui/test/server';
import { CHROMIUM_FLAGS, CHROMIUM_PATH } from './chromium';

export type RunningServer = Pick<ServerProcess, 'origin' | 'entryUrl' | 'dbPath' | 'stop'>;

/** Starts tarvelo-server on a fresh database in a temporary folder (one per test file). */
export function startServer(): Promise<RunningServer> {
  return spawnServer({ tempPrefix: 'tarvelo-e2e-', dbName: 'e2e.db' });
}

export function launchBrowser(): Promise<Browser> {
  return chromium.launch({ executablePath: CHROMIUM_PATH, headless: true, args: CHROMIUM_FLAGS });
}

/**
 * One server and one browser for the whole calling test file, started before
 * its tests and closed after them. Getters, because both exist only once
 * beforeAll has run.
 */
export function setUpServerAndBrowser(): { server: () => RunningServer; browser: () => Browser } {
  let server: RunningServer | undefined;
  let browser: Browser | undefined;
  beforeAll(async () => {
    server = await startServer();
    browser = await launchBrowser();
  });
  afterAll(async () => {
    await browser?.close();
    await server?.stop();
  });
  return {
    server: () => {
      if (!server) throw new Error('the test server is not running');
      return server;
    },
    browser: () => {
      if (!browser) throw new Error('the browser is not running');
      return browser;
    },
  };
}

export interface ContextOptions {
  colorScheme?: 'light' | 'dark';
  viewport?: { width: number; height: number };
}

/**
 * A new browser profile holding the server's cookie, and a page on the
 * interface at `route` (a fragment route such as "/invoices"; none for the
 * bare address). The sign-in screens or the remembered session follow.
 */
export async function openApp(
  browser: Browser,
  server: RunningServer,
  route?: string,
  options: ContextOptions = {},
): Promise<{ context: BrowserContext; page: Page }> {
  const context = await browser.newContext({
    viewport: options.viewport ?? { width: 1280, height: 820 },
    colorScheme: options.colorScheme ?? 'light',
  });
  const page = await context.newPage();
  await page.goto(server.entryUrl);
  if (route !== undefined) await page.goto(`${server.origin}/#${route}`);
  return { context, page };
}

export interface Account {
  name: string;
  email: string;
  password: string;
  recoveryKey: string;
}

let accountCounter = 0;

/** New, distinct credentials; nothing is stored yet. */
export function newCredentials(): Omit<Account, 'recoveryKey'> {
  accountCounter += 1;
  const stamp = `${Date.now().toString(36)}${accountCounter}`;
  return {
    name: `Test Person ${accountCounter}`,
    email: `person.${stamp}@example.com`,
    password: `secret${stamp}9`,
  };
}

/**
 * Registers a new account through the registration screen and stops on the
 * recovery key card (the account exists, nobody is signed in yet).
 */
export async function registerAccount(page: Page, server: RunningServer): Promise<Account> {
  const credentials = newCredentials();
  await page.goto(`${server.origin}/#/register`);
  await page.getByLabel('Full name').fill(credentials.name);
  await page.getByLabel('Email').fill(credentials.email);
  await page.getByLabel('Password', { exact: true }).fill(credentials.password);
  await page.getByLabel('Confirm password').fill(credentials.password);
  await page.getByRole('button', { name: 'Create account' }).click();
  const keyBox = page.getByTestId('recovery-key');
  await keyBox.waitFor();
  const recoveryKey = (await keyBox.textContent())?.trim() ?? '';
  return { ...credentials, recoveryKey };
}

/** A fresh account, registered and signed in (the settings screen is open). */
export async function freshAccount(page: Page, server: RunningServer): Promise<Account> {
  const account = await registerAccount(page, server);
  await page.getByLabel('I have saved my recovery key').check();
  await page.getByRole('button', { name: 'Continue to set up my business' }).click();
  await signedIn(page);
  return account;
}

/** Waits until the signed-in frame is on screen. */
export async function signedIn(page: Page): Promise<void> {
  await page.getByRole('button', { name: 'Log out' }).waitFor();
}

/** Signs in through the sign-in form. */
export async function signIn(
  page: Page,
  server: RunningServer,
  account: Pick<Account, 'email' | 'password'>,
  keep = true,
): Promise<void> {
  await page.goto(`${server.origin}/#/login`);
  await page.getByLabel('Email').fill(account.email);
  await page.getByLabel('Password').fill(account.password);
  const box = page.getByLabel('Keep me signed in');
  if (keep) await box.check();
  else await box.uncheck();
  await page.getByRole('button', { name: 'Sign in' }).click();
  await signedIn(page);
}

/** The current fragment route of the page ("/" for none). */
export async function currentRoute(page: Page): Promise<string> {
  const hash = await page.evaluate(() => window.location.hash);
  return hash.replace(/^#/, '') || '/';
}

/** Runs one read-only query through the page's own session (the server's cookie). */
export async function selectRows<T>(page: Page, sql: string, params: unknown[] = []): Promise<T[]> {
  return page.evaluate(
    async ([text, values]) => {
      const res = await fetch('/api/sql', {
        method: 'POST',
        headers: { 'content-type': 'application/json' },
        body: JSON.stringify({ mode: 'all', sql: text, params: values }),
      });
      const body = await res.json();
      if (!res.ok) throw new Error(body.error ?? 'Database error');
      return body.rows;
    },
    [sql, params] as const,
  ) as Promise<T[]>;
}

const WAIT = { timeout: 15000, interval: 50 };

async function inViewport(locator: Locator): Promise<boolean> {
  return locator.evaluate((element) => {
    const box = element.getBoundingClientRect();
    return (
      box.width > 0 &&
      box.right > 0 &&
      box.bottom > 0 &&
      box.left < window.innerWidth &&
      box.top < window.innerHeight
    );
  });
}

/**
 * Waiting assertions on a locator (playwright-core ships none): each polls
 * until the page reaches the state or the wait runs out, so no test sleeps.
 */
export function see(locator: Locator) {
  const checks = (negate: boolean) => {
    const want = <T>(actual: () => Promise<T>, expected: T, timeout = WAIT.timeout) =>
      negate
        ? expect.poll(actual, { ...WAIT, timeout }).not.toEqual(expected)
        : expect.poll(actual, { ...WAIT, timeout }).toEqual(expected);
    return {
      toBeVisible: () => want(() => locator.isVisible(), true),
      toBeHidden: () => want(() => locator.isHidden(), true),
      toBeEnabled: () => want(() => locator.isEnabled(), true),
      toBeDisabled: () => want(() => locator.isDisabled(), true),
      toBeInViewport: () => want(() => inViewport(locator), true),
      toHaveText: (text: string) => want(async () => (await locator.textContent())?.trim(), text),
      toHaveValue: (value: string) => want(() => locator.inputValue(), value),
      toHaveCount: (count: number, options: { timeout?: number } = {}) =>
        want(() => locator.count(), count, options.timeout),
      toHaveAttribute: (name: string, value: string) =>
        want(() => locator.getAttribute(name), value),
    };
  };
  return { ...checks(false), not: checks(true) };
}
