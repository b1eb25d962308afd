// The frame around the screens: routes, the redirect away from the sign-in
// routes, the sidebar, the theme and the narrow-window drawer.
import { afterAll, beforeAll, describe, it, expect } from 'vitest';
import type { BrowserContext, Page } from 'playwright-core';
import {
  currentRoute,
  see,
  freshAccount,
  openApp,
  signedIn,
  type Account,
  setUpServerAndBrowser,
} from './harness';
import { MAKER_LINK_TEXT, MAKER_URL } from '../ui/buildSettings';

const { server, browser } = setUpServerAndBrowser();
let context: BrowserContext;
let page: Page;
let account: Account;

beforeAll(async () => {
  ({ context, page } = await openApp(browser(), server()));
  account = await freshAccount(page, server());
});

async function go(route: string): Promise<void> {
  await page.goto(`${server().origin}/#${route}`);
}

describe('routes', () => {
  it('shows the dashboard for an empty fragment', async () => {
    await page.goto(`${server().origin}/`);
    await signedIn(page);
    await see(page.locator('.topbar-title')).toHaveText('Dashboard');
    await see(page.getByRole('link', { name: 'Dashboard' })).toHaveAttribute(
      'aria-current',
      'page',
    );
  });

  it('shows "Page not found" for a trailing slash and leads back to the dashboard', async () => {
    await go('/invoices/');
    await see(page.getByRole('heading', { name: 'Page not found' })).toBeVisible();
    await page.getByRole('link', { name: 'Go to dashboard' }).click();
    await see(page.locator('.topbar-title')).toHaveText('Dashboard');
    expect(await currentRoute(page)).toBe('/');
  });

  it.each(['/login', '/register', '/forgot'])(
    'moves a signed-in user from %s to "/"',
    async (route) => {
      await go('/clients');
      await see(page.locator('.topbar-title')).toHaveText('Clients');
      await go(route);
      await see(page.locator('.topbar-title')).toHaveText('Dashboard');
      expect(await currentRoute(page)).toBe('/');
    },
  );

  it('highlights the section of the route in the sidebar', async () => {
    await go('/quotations');
    await see(page.getByRole('link', { name: 'Quotations' })).toHaveAttribute(
      'aria-current',
      'page',
    );
    await see(page.getByRole('link', { name: 'Dashboard' })).not.toHaveAttribute(
      'aria-current',
      'page',
    );
    await see(page.getByRole('link', { name: 'Invoices' })).not.toHaveAttribute(
      'aria-current',
      'page',
    );
  });

  it('shows the user chip with initials, name and address', async () => {
    await see(page.locator('.avatar')).toHaveText('TP');
    await see(page.locator('.user-chip-name')).toHaveText(account.name);
    await see(page.locator('.user-chip-email')).toHaveText(account.email);
  });

  it("opens the maker's website from the footer in a new window, leaving the app where it is", async () => {
    await go('/clients');
    await context.route(`${MAKER_URL}**`, (route) =>
      route.fulfill({ contentType: 'text/html', body: 'maker' }),
    );
    const popup = context.waitForEvent('page');
    await page.getByRole('link', { name: MAKER_LINK_TEXT }).click();
    const opened = await popup;
    await opened.waitForLoadState();
    expect(opened.url()).toBe(MAKER_URL);
    expect(await currentRoute(page)).toBe('/clients');
    await opened.close();
  });

  it('opens the new invoice route from the sidebar button', async () => {
    await go('/');
    await page.getByRole('button', { name: 'New invoice' }).click();
    await page.waitForFunction(() => window.location.hash === '#/invoices/new');
  });
});

describe('theme', () => {
  it('switches from the sidebar and survives a reload', async () => {
    await go('/');
    const root = page.locator('html');
    await see(root).toHaveAttribute('data-theme', 'light');
    await page.getByRole('button', { name: 'Dark mode' }).click();
    await see(root).toHaveAttribute('data-theme', 'dark');
    await see(page.getByRole('button', { name: 'Light mode' })).toBeVisible();
    await page.reload();
    await signedIn(page);
    await see(root).toHaveAttribute('data-theme', 'dark');
    await page.getByRole('button', { name: 'Light mode' }).click();
    await see(root).toHaveAttribute('data-theme', 'light');
    expect(await page.evaluate(() => localStorage.getItem('theme'))).toBe('light');
  });

  it.each([
    ['dark', 'dark'],
    ['light', 'light'],
  ] as const)(
    'replaces a stored "blue" with the system preference %s',
    async (scheme, expected) => {
      const fresh = await openApp(browser(), server(), '/login', { colorScheme: scheme });
      await fresh.page.evaluate(() => localStorage.setItem('theme', 'blue'));
      await fresh.page.reload();
      await see(fresh.page.getByRole('heading', { name: 'Welcome back' })).toBeVisible();
      await see(fresh.page.locator('html')).toHaveAttribute('data-theme', expected);
      expect(await fresh.page.evaluate(() => localStorage.getItem('theme'))).toBe(expected);
      await fresh.context.close();
    },
  );
});

describe('boot', () => {
  it('shows "Could not open the database" with the failure text when the schema cannot be read', async () => {
    const fresh = await openApp(browser(), server());
    await fresh.page.route('**/api/sql', (route) =>
      route.fulfill({
        status: 500,
        contentType: 'application/json',
        body: JSON.stringify({ error: 'disk I/O error' }),
      }),
    );
    await fresh.page.reload();
    await see(
      fresh.page.getByRole('heading', { name: 'Could not open the database' }),
    ).toBeVisible();
    await see(fresh.page.getByRole('alert').locator('p')).toHaveText('disk I/O error');
    await fresh.context.close();
  });

  it('shows the sign-in form for a remembered id without a user and keeps the stale id', async () => {
    const fresh = await openApp(browser(), server());
    await fresh.page.evaluate(() => localStorage.setItem('session-user', 'no-such-user'));
    await fresh.page.reload();
    await see(fresh.page.getByRole('heading', { name: 'Welcome back' })).toBeVisible();
    expect(await fresh.page.evaluate(() => localStorage.getItem('session-user'))).toBe(
      'no-such-user',
    );
    await fresh.context.close();
  });
});

describe('narrow window', () => {
  it('hides the sidebar behind the menu button and closes the drawer on navigation', async () => {
    await page.setViewportSize({ width: 720, height: 820 });
    await go('/');
    const sidebar = page.locator('.sidebar');
    await see(sidebar).not.toBeInViewport();
    await page.getByRole('button', { name: 'Open menu' }).click();
    await see(sidebar).toBeInViewport();
    await page.getByRole('link', { name: 'Clients' }).click();
    await see(page.locator('.topbar-title')).toHaveText('Clients');
    await see(sidebar).not.toBeInViewport();
    await page.setViewportSize({ width: 1280, height: 820 });
    await see(page.getByRole('button', { name: 'Open menu' })).toBeHidden();
  });

  it('shows only the card of the sign-in screens', async () => {
    const narrow = await openApp(browser(), server(), '/login', {
      viewport: { width: 720, height: 820 },
    });
    await see(narrow.page.getByRole('heading', { name: 'Welcome back' })).toBeVisible();
    await see(narrow.page.locator('.auth-brand')).toBeHidden();
    await narrow.context.close();
  });
});

afterAll(async () => {
  await context?.close();
});
