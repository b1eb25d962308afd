// Dialogs and toasts of the shell, clicked through on a bare fixture page.
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import type { Browser, BrowserContext, Page } from 'playwright-core';
import { launchBrowser, see } from './harness';
import { openWidgetPage } from './fixtures/widgetPage';

let browser: Browser;
let context: BrowserContext;
let page: Page;

beforeAll(async () => {
  browser = await launchBrowser();
});

afterAll(async () => {
  await browser?.close();
});

beforeEach(async () => {
  await context?.close();
  context = await browser.newContext({ viewport: { width: 1000, height: 700 } });
  page = await context.newPage();
  await openWidgetPage(page);
});

describe('Modal', () => {
  it('closes with Escape', async () => {
    await page.getByRole('button', { name: 'Open dialog' }).click();
    await see(page.getByRole('dialog', { name: 'Sample dialog' })).toBeVisible();
    await page.keyboard.press('Escape');
    await see(page.getByRole('dialog')).toHaveCount(0);
    await see(page.getByTestId('closed')).toHaveText('1');
  });

  it('closes with the close button and with a press on the backdrop', async () => {
    await page.getByRole('button', { name: 'Open dialog' }).click();
    await page.getByRole('button', { name: 'Close' }).click();
    await see(page.getByRole('dialog')).toHaveCount(0);
    await page.getByRole('button', { name: 'Open dialog' }).click();
    await page.mouse.click(10, 10); // the backdrop covers the window
    await see(page.getByRole('dialog')).toHaveCount(0);
    await see(page.getByTestId('closed')).toHaveText('2');
  });

  it('stays open when a press starts inside the box and ends on the backdrop', async () => {
    await page.getByRole('button', { name: 'Open dialog' }).click();
    const body = await page.getByText('Dialog body text').boundingBox();
    if (!body) throw new Error('dialog body not laid out');
    await page.mouse.move(body.x + 5, body.y + 5);
    await page.mouse.down();
    await page.mouse.move(10, 10, { steps: 4 });
    await page.mouse.up();
    await see(page.getByRole('dialog', { name: 'Sample dialog' })).toBeVisible();
    await see(page.getByTestId('closed')).toHaveText('0');
  });
});

describe('ConfirmDialog', () => {
  it('shows "Working…" while the action runs and closes after it succeeds', async () => {
    await page.getByRole('button', { name: 'Confirm ok' }).click();
    await page.getByRole('button', { name: 'Delete', exact: true }).click();
    const working = page.getByRole('button', { name: 'Working…' });
    await see(working).toBeDisabled();
    await page.evaluate(() =>
      (window as unknown as { releaseConfirm: () => void }).releaseConfirm(),
    );
    await see(page.getByRole('dialog')).toHaveCount(0);
    await see(page.getByTestId('done')).toHaveText('1');
  });

  it('stays open with its label back when the action fails', async () => {
    await page.getByRole('button', { name: 'Confirm fail' }).click();
    await page.getByRole('button', { name: 'Delete', exact: true }).click();
    await see(page.getByRole('button', { name: 'Working…' })).toBeDisabled();
    await page.evaluate(() =>
      (window as unknown as { releaseConfirm: () => void }).releaseConfirm(),
    );
    await see(page.getByRole('button', { name: 'Delete', exact: true })).toBeEnabled();
    await see(page.getByRole('dialog', { name: 'Delete thing?' })).toBeVisible();
    await see(page.locator('.toast-error')).toHaveCount(0);
  });
});

describe('toasts', () => {
  it('keeps an error toast after an ok toast raised with it has gone', async () => {
    await page.getByRole('button', { name: 'Two toasts' }).click();
    const ok = page.locator('.toast', { hasText: 'Saved' });
    const error = page.locator('.toast-error', { hasText: 'Something broke' });
    await see(ok).toBeVisible();
    await see(error).toBeVisible();
    // newest at the bottom
    const okBox = await ok.boundingBox();
    const errorBox = await error.boundingBox();
    if (!okBox || !errorBox) throw new Error('toasts not laid out');
    expect(errorBox.y).toBeGreaterThan(okBox.y);

    await see(ok).toHaveCount(0, { timeout: 10000 });
    await see(error).toBeVisible();
    await see(error).toHaveCount(0, { timeout: 10000 });
  });
});
