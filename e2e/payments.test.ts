// The payments register over a prepared account: search, filters, received
// sums over every filtered row, the drawing limit, and the CSV export read
// back by Python.
import { beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { currentRoute, see, setUpServerAndBrowser } from './harness';
import { downloadFrom, openAs, prepareAccount, readCsvWithPython } from './checks/preparedAccount';
import { seedPayments } from './checks/seeds';
import { todayIso } from '../ui/core';

const { server, browser } = setUpServerAndBrowser();
let page: Page;

beforeAll(async () => {
  const account = await prepareAccount(server());
  await seedPayments(account.repo, account.sql, account);
  page = await openAs(browser(), server(), account, '/payments');
});

const rows = () => page.getByTestId('payment-row');
const cards = () => page.getByTestId('received-card');

async function cardTexts(): Promise<string[]> {
  return (await cards().allTextContents()).map((text) => text.trim());
}

async function setFilters(search: string, method: string, from: string, to: string): Promise<void> {
  await page.getByLabel('Search').fill(search);
  await page.getByLabel('Method').selectOption(method);
  await page.getByLabel('From', { exact: true }).fill(from);
  await page.getByLabel('To', { exact: true }).fill(to);
}

describe('payments register', () => {
  it('lists 500 of 653 payments, drawing those near the view, while the received sums cover all of them, newest currency first', async () => {
    await see(page.locator('table.pay-table')).toHaveAttribute('aria-rowcount', '501');
    await see(rows().first()).toBeVisible();
    expect(await rows().count()).toBeLessThan(100);
    await expect.poll(cardTexts).toEqual(['Received (EUR)€120.00', 'Received (USD)$6,576.50']);
    const first = rows().first().locator('td');
    expect((await first.allTextContents()).map((t) => t.trim())).toEqual([
      '02 Jun 2025',
      'INV-0002',
      'Euro Co',
      'Cash',
      'REF-XYZ-9',
      '€120.00',
    ]);
    // Scrolled to the end, the 500th is drawn, and the rows between stay in order.
    await page.evaluate(() => window.scrollTo(0, document.documentElement.scrollHeight));
    await see(page.locator('tr[aria-rowindex="501"]')).toBeVisible();
    const indexes = await rows().evaluateAll((drawn) =>
      drawn.map((tr) => Number(tr.getAttribute('aria-rowindex'))),
    );
    expect(indexes).toEqual(indexes.map((_, i) => indexes[0] + i));
    await page.evaluate(() => window.scrollTo(0, 0));
  });

  it.each([
    ['ref-xyz', ['Euro Co']],
    [' SETTLE-1 ', ['Adj Client']],
    ['hallway', []],
  ])('searches %j in number, client and reference but not in the note', async (term, clients) => {
    await setFilters(term, '', '', '');
    await expect
      .poll(async () => rows().locator('td:nth-child(3)').allTextContents())
      .toEqual(clients);
    if (clients.length === 0) {
      await see(page.getByRole('heading', { name: 'No payments found' })).toBeVisible();
      await see(cards()).toHaveCount(0);
      await see(page.getByRole('button', { name: 'Export CSV' })).toBeDisabled();
    }
  });

  it('filters by method and a single day, marks the adjustment and opens its invoice', async () => {
    await setFilters('', 'Cash', '2025-06-01', '2025-06-01');
    await see(rows()).toHaveCount(1);
    await expect.poll(cardTexts).toEqual(['Received (USD)$20.00']);
    const cells = rows().first().locator('td');
    await see(cells.nth(3)).toHaveText('CashAdj.');
    await see(cells.nth(4)).toHaveText('—');
    await rows().first().click();
    await expect.poll(() => currentRoute(page)).toMatch(/^\/invoices\/[0-9a-f-]{36}$/);
    await page.goBack();
    await see(page.getByRole('heading', { name: 'Payments', level: 1 })).toBeVisible();
  });

  it('exports the filtered payments with the adjustment marked "yes"', async () => {
    await setFilters('', 'Cash', '', '');
    await see(rows()).toHaveCount(2);
    const file = await downloadFrom(page, () =>
      page.getByRole('button', { name: 'Export CSV' }).click(),
    );
    expect(file.name).toBe(`payments-${todayIso()}.csv`);
    await see(page.locator('.toast', { hasText: 'CSV exported' })).toBeVisible();
    expect(await readCsvWithPython(file.path)).toEqual({
      bom: false,
      crlfOnly: true,
      finalLineBreak: false,
      rows: [
        [
          'Date',
          'Invoice',
          'Client',
          'Method',
          'Reference',
          'Currency',
          'Amount',
          'Adjustment',
          'Note',
          'Refund',
        ],
        [
          '2025-06-02',
          'INV-0002',
          'Euro Co',
          'Cash',
          'REF-XYZ-9',
          'EUR',
          '120',
          '',
          'paid in the hallway',
          '',
        ],
        [
          '2025-06-01',
          'INV-0003',
          'Adj Client',
          'Cash',
          '',
          'USD',
          '20',
          'yes',
          'Extra, "rush" fee, agreed',
          '',
        ],
      ],
    });
  });

  it('exports all 653 payments when only 500 are drawn', async () => {
    await setFilters('', '', '', '');
    await see(page.locator('table.pay-table')).toHaveAttribute('aria-rowcount', '501');
    const file = await downloadFrom(page, () =>
      page.getByRole('button', { name: 'Export CSV' }).click(),
    );
    const csv = await readCsvWithPython(file.path);
    expect(csv.rows.length).toBe(654);
    const cents = csv.rows.slice(1).reduce((sum, row) => sum + Math.round(Number(row[6]) * 100), 0);
    expect(cents).toBe(669650);
  });
});
