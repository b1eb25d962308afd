// The screens from the keyboard and while they load: the client picker as a
// combobox, dialogs that take, hold and give back the focus, the drawer's
// Escape, the menu that keeps the focus from one screen to the next, and the
// frame that stays while a screen's code arrives.
import { beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { see } from './harness';
import { documentInput, openAs, setUpAccount } from './checks/preparedAccount';

const { server, browser, account } = setUpAccount();

beforeAll(async () => {
  await account().repo.saveClient({
    name: 'Acme Corp',
    company: 'Acme Ltd',
    email: 'ap@acme.example',
  });
  await account().repo.saveClient({ name: 'Acorn Studio', email: 'hi@acorn.example' });
  await account().repo.saveClient({ name: 'Beta LLC' });
});

/** The accessible name (or text) of the focused element and whether it sits in a dialog. */
function focused(page: Page): Promise<{ name: string; inDialog: boolean }> {
  return page.evaluate(() => {
    const el = document.activeElement as HTMLElement | null;
    return {
      name: (el?.getAttribute('aria-label') ?? el?.textContent ?? '').trim(),
      inDialog: Boolean(el?.closest('[role="dialog"]')),
    };
  });
}

describe('client picker', () => {
  it('moves with the arrows, picks with Enter, closes with Escape, and tells assistive technology', async () => {
    const page = await openAs(browser(), server(), account(), '/invoices/new');
    const input = page.getByRole('combobox', { name: 'Client name *' });
    await input.fill('Ac');
    const options = page.getByRole('listbox', { name: 'Saved clients' }).getByRole('option');
    await see(options).toHaveCount(2);

    const activeName = () =>
      page.evaluate(() => {
        const box = document.querySelector('[role="combobox"]')!;
        const id = box.getAttribute('aria-activedescendant');
        return id
          ? document.getElementById(id)?.querySelector('.ed-picker-name')?.textContent
          : null;
      });
    await page.keyboard.press('ArrowDown');
    await expect.poll(activeName).toBe('Acme Corp');
    await see(options.first()).toHaveAttribute('aria-selected', 'true');
    await page.keyboard.press('ArrowDown');
    await expect.poll(activeName).toBe('Acorn Studio');
    await page.keyboard.press('ArrowDown');
    await expect.poll(activeName).toBe('Acme Corp');
    await page.keyboard.press('ArrowUp');
    await expect.poll(activeName).toBe('Acorn Studio');
    await page.keyboard.press('Enter');
    await see(input).toHaveValue('Acorn Studio');
    await see(page.getByLabel('Email')).toHaveValue('hi@acorn.example');
    await see(input).toHaveAttribute('aria-expanded', 'false');
    await see(page.getByRole('status').filter({ hasText: 'Acorn Studio picked' })).toHaveCount(1);
    // Enter on a closed menu does not pick anything else.
    await see(page.getByRole('heading', { name: 'New invoice' })).toBeVisible();

    await input.fill('B');
    await see(input).toHaveAttribute('aria-expanded', 'true');
    await page.keyboard.press('Escape');
    await see(input).toHaveAttribute('aria-expanded', 'false');
    await see(input).toHaveValue('B');
    await page.context().close();
  });
});

describe('dialogs', () => {
  it("put the focus on a confirmation's safe button, keep Tab inside, and give it back on Escape and Cancel", async () => {
    const doc = await account().repo.saveInvoice(
      documentInput({ client_name: 'Acme Corp', total: 120 }),
    );
    const page = await openAs(browser(), server(), account(), `/invoices/${doc.id}`);
    const opener = page.getByRole('button', { name: 'Delete invoice' });
    await opener.focus();
    await page.keyboard.press('Enter');
    await see(page.getByRole('dialog', { name: `Delete ${doc.number}?` })).toBeVisible();
    await expect.poll(() => focused(page)).toEqual({ name: 'Cancel', inDialog: true });
    for (const key of ['Tab', 'Tab', 'Tab', 'Tab', 'Shift+Tab', 'Shift+Tab', 'Shift+Tab']) {
      await page.keyboard.press(key);
      expect((await focused(page)).inDialog).toBe(true);
    }
    await page.keyboard.press('Escape');
    await see(page.getByRole('dialog')).toHaveCount(0);
    await expect.poll(() => focused(page)).toEqual({ name: 'Delete invoice', inDialog: false });

    await page.keyboard.press('Enter');
    await page.getByRole('dialog').getByRole('button', { name: 'Cancel' }).click();
    await see(page.getByRole('dialog')).toHaveCount(0);
    await expect.poll(() => focused(page)).toEqual({ name: 'Delete invoice', inDialog: false });

    // A dialog with fields starts on its first one.
    await page.getByRole('button', { name: 'Record payment' }).click();
    await expect.poll(() => focused(page)).toMatchObject({ inDialog: true });
    expect(await page.evaluate(() => (document.activeElement as HTMLInputElement).type)).toBe(
      'number',
    );
    await page.context().close();
  });

  it("closes the narrow layout's menu on Escape", async () => {
    const page = await openAs(browser(), server(), account(), '/', {
      viewport: { width: 720, height: 820 },
    });
    const sidebar = page.locator('.sidebar');
    // Opened while the screen may still be on its way: it stays open when the screen arrives.
    await page.getByRole('button', { name: 'Open menu' }).click();
    await see(page.getByText('Monthly revenue')).toBeVisible();
    await see(sidebar).toBeInViewport();
    await page.keyboard.press('Escape');
    await see(sidebar).not.toBeInViewport();
    await page.context().close();
  });
});

describe('sidebar', () => {
  it('keeps the focus on an entry opened with Enter, so Tab goes on down the menu', async () => {
    const page = await openAs(browser(), server(), account(), '/');
    const menu = page.locator('aside.sidebar');
    const invoices = menu.getByRole('link', { name: 'Invoices', exact: true });
    await see(page.locator('.topbar-title')).toHaveText('Dashboard');
    await invoices.focus();
    await page.keyboard.press('Enter');
    await see(page.locator('.topbar-title')).toHaveText('Invoices');
    await see(invoices).toHaveAttribute('aria-current', 'page');
    await see(menu.getByRole('link', { name: 'Dashboard' })).not.toHaveAttribute(
      'aria-current',
      'page',
    );
    await expect.poll(() => focused(page)).toEqual({ name: 'Invoices', inDialog: false });
    await page.keyboard.press('Tab');
    await expect.poll(() => focused(page)).toEqual({ name: 'Quotations', inDialog: false });
    await page.context().close();
  });
});

describe('loading', () => {
  it("keeps the sidebar and top bar while a screen's code is on its way", async () => {
    const page = await openAs(browser(), server(), account(), '/');
    let release: () => void = () => undefined;
    const held = new Promise<void>((done) => {
      release = done;
    });
    await page.route(/\/assets\/Payments-[^/]*\.js$/, async (route) => {
      await held;
      await route.continue();
    });
    await page.goto(`${server().origin}/#/payments`);
    await see(page.getByRole('progressbar')).toBeVisible();
    await see(page.getByRole('link', { name: 'Payments' })).toHaveAttribute('aria-current', 'page');
    await see(page.locator('.topbar:visible')).toHaveCount(1);
    release();
    await see(page.locator('.topbar-title')).toHaveText('Payments');
    await page.context().close();
  });

  it('answers a fragment with a query and no path with "Page not found"', async () => {
    const page = await openAs(browser(), server(), account(), '/');
    await page.goto(`${server().origin}/#?tab=x`);
    await see(page.getByRole('heading', { name: 'Page not found' })).toBeVisible();
    await page.context().close();
  });
});
