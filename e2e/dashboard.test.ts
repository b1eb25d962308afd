// The dashboard over prepared accounts: the currency it opens on, the five
// figures, the chart's scale and hover card, and the recent lists.
import { beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { currentRoute, see, setUpServerAndBrowser } from './harness';
import { openAs, prepareAccount } from './checks/preparedAccount';
import { seedDashboard } from './checks/seeds';

const { server, browser } = setUpServerAndBrowser();

function stat(page: Page, label: string) {
  const card = page.locator('.stat-card', { has: page.locator('.stat-label', { hasText: label }) });
  return { value: card.locator('.stat-value'), sub: card.locator('.stat-sub') };
}

async function expectFigures(
  page: Page,
  rows: [label: string, value: string, sub: string][],
): Promise<void> {
  for (const [label, value, sub] of rows) {
    await see(stat(page, label).value).toHaveText(value);
    await see(stat(page, label).sub).toHaveText(sub);
  }
}

/** The chart's scale, once its months (summed after the figures) are drawn. */
async function gridLabels(page: Page): Promise<string[]> {
  return page.getByTestId('chart-grid-label').allTextContents();
}

describe('a user without invoices', () => {
  let page: Page;

  beforeAll(async () => {
    const account = await prepareAccount(server());
    page = await openAs(browser(), server(), account, '/');
  });

  it('shows zero figures in the default currency and both empty states', async () => {
    await expect
      .poll(() => page.getByRole('heading', { level: 1 }).textContent())
      .toMatch(/^Good (morning|afternoon|evening), Test$/);
    await expectFigures(page, [
      ['Total invoices', '0', 'Excluding drafts'],
      ['Total invoiced', '$0.00', 'All time'],
      ['Paid', '$0.00', '0% collected'],
      ['Pending', '$0.00', 'Not yet due'],
      ['Overdue', '$0.00', '0 invoices'],
    ]);
    await see(page.getByText('Last 12 months · USD')).toBeVisible();
    await expect.poll(() => gridLabels(page)).toEqual(['0', '25', '50', '75', '100']);
    await see(page.getByRole('heading', { name: 'No invoices yet' })).toBeVisible();
    await see(page.getByRole('heading', { name: 'No payments yet' })).toBeVisible();
    // One currency choice only: no select.
    await see(page.getByLabel('Currency')).toHaveCount(0);
  });

  it('opens the editor from the empty state', async () => {
    await page.getByRole('button', { name: 'Create invoice' }).last().click();
    await expect.poll(() => currentRoute(page)).toBe('/invoices/new');
  });
});

describe('a user whose invoices are in other currencies', () => {
  let page: Page;

  beforeAll(async () => {
    const account = await prepareAccount(server());
    await seedDashboard(account.repo);
    page = await openAs(browser(), server(), account, '/');
  });

  it('opens on the most used currency, the newest winning a tie', async () => {
    await see(page.getByLabel('Currency')).toHaveValue('GBP');
    const choices = await page.getByLabel('Currency').locator('option').allTextContents();
    expect(choices).toEqual(['USD', 'GBP', 'EUR']);
  });

  it('counts an overpaid invoice at its grand total in "Paid" and nowhere else', async () => {
    await expectFigures(page, [
      ['Total invoices', '3', 'Excluding drafts'],
      ['Total invoiced', '£4,700.00', 'All time'],
      ['Paid', '£1,000.00', '21% collected'],
      ['Pending', '£3,200.00', 'Not yet due'],
      ['Overdue', '£500.00', '1 invoice'],
    ]);
  });

  it('scales the chart to 4,000 for a largest month of 3,200 and shows a month on hover', async () => {
    await see(page.getByText('Last 12 months · GBP')).toBeVisible();
    await expect.poll(() => gridLabels(page)).toEqual(['0', '1K', '2K', '3K', '4K']);
    const chart = page.getByRole('img', { name: 'Monthly revenue' });
    const box = (await chart.boundingBox())!;
    // Last month's band (index 10) holds 1,000 invoiced and 1,200 received, the overpayment included.
    const bandCentre = (56 + 54.5 * 10 + 27.25) / 720;
    await page.mouse.move(box.x + box.width * bandCentre, box.y + 100);
    const card = page.locator('.chart-card');
    await see(card.getByText('Invoiced: £1,000.00')).toBeVisible();
    await see(card.getByText('Received: £1,200.00')).toBeVisible();
    // The band answers over its whole height, the month's label included.
    await page.mouse.move(box.x - 20, box.y - 20);
    await see(card).toHaveCount(0);
    await page.mouse.move(box.x + box.width * bandCentre, box.y + 232);
    await see(card.getByText('Invoiced: £1,000.00')).toBeVisible();
  });

  it('recomputes every figure for another currency but keeps the recent lists whole', async () => {
    await page.getByLabel('Currency').selectOption('EUR');
    await expectFigures(page, [
      ['Total invoices', '3', 'Excluding drafts'],
      ['Total invoiced', '€600.00', 'All time'],
      ['Paid', '€0.00', '0% collected'],
      ['Pending', '€600.00', 'Not yet due'],
      ['Overdue', '€0.00', '0 invoices'],
    ]);
    await expect.poll(() => gridLabels(page)).toEqual(['0', '100', '200', '300', '400']);
    const recent = page.getByRole('region', { name: 'Recent invoices' }).locator('.recent-row');
    await see(recent).toHaveCount(6);
    await see(recent.first().locator('.recent-name')).toHaveText('Big Project Co');
  });

  it('lists recent payments with their sign and opens their invoice', async () => {
    const payments = page.getByRole('region', { name: 'Recent payments' }).locator('.recent-row');
    await see(payments).toHaveCount(2);
    expect(await payments.locator('.recent-amount').allTextContents()).toEqual([
      '+£200.00',
      '+£1,000.00',
    ]);
    await payments.first().click();
    await expect.poll(() => currentRoute(page)).toMatch(/^\/invoices\/[0-9a-f-]{36}$/);
  });
});
