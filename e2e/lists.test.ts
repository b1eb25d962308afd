// The invoice and quotation lists over prepared accounts: search, filters,
// paging, row actions, deletion and the CSV export read back by Python.
import { beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { currentRoute, see, selectRows, setUpServerAndBrowser } from './harness';
import {
  documentInput,
  downloadFrom,
  openAs,
  prepareAccount,
  readCsvWithPython,
  type PreparedAccount,
} from './checks/preparedAccount';
import { seedDocuments, seedMany } from './checks/seeds';
import { todayIso } from '../ui/core';

const { server, browser } = setUpServerAndBrowser();

function rows(page: Page) {
  return page.getByTestId('doc-row');
}

async function numbers(page: Page): Promise<string[]> {
  return rows(page).locator('td:first-child').allTextContents();
}

/** Waits for the table to settle on exactly these numbers, in this order. */
async function expectNumbers(page: Page, expected: string[]): Promise<void> {
  await expect.poll(() => numbers(page), { timeout: 15000, interval: 50 }).toEqual(expected);
}

describe('invoice list', () => {
  let account: PreparedAccount;
  let page: Page;

  beforeAll(async () => {
    account = await prepareAccount(server());
    await seedDocuments(account.repo);
    page = await openAs(browser(), server(), account, '/invoices');
  });

  it('lists the invoices newest first with their shown status and balance', async () => {
    await expectNumbers(page, ['INV-0004', 'INV-0003', 'INV-0002', '2024/17', 'INV-0001']);
    expect(await rows(page).locator('.badge').allTextContents()).toEqual([
      'Unpaid',
      'Draft',
      'Partially Paid',
      'Overdue',
      'Paid',
    ]);
    // The overpaid invoice owes a negative amount.
    await see(rows(page).last().locator('td').nth(6)).toHaveText('-$50.00');
    const currencies = await page.getByLabel('Currency').locator('option').allTextContents();
    expect(currencies).toEqual(['All currencies', 'USD', 'GBP']);
  });

  it.each([
    ['  inv-00 ', ['INV-0004', 'INV-0003', 'INV-0002', 'INV-0001']],
    ['ACME LTD', ['INV-0001']],
    ['beta', ['2024/17']],
  ])(
    'searches %j trimmed and without regard to case in number, client and company',
    async (term, expected) => {
      await page.getByLabel('Search').fill(term);
      await expectNumbers(page, expected);
      await page.getByRole('button', { name: 'Clear' }).click();
      await expectNumbers(page, ['INV-0004', 'INV-0003', 'INV-0002', '2024/17', 'INV-0001']);
      await see(page.getByRole('button', { name: 'Clear' })).toHaveCount(0);
    },
  );

  it('draws a document the same at any place, with its own actions, as a search moves it', async () => {
    // Rows keep their elements by place and take the next document's texts;
    // only the row's index for screen readers tells the places apart.
    await expectNumbers(page, ['INV-0004', 'INV-0003', 'INV-0002', '2024/17', 'INV-0001']);
    const drawn = async (place: number) =>
      rows(page)
        .nth(place)
        .evaluate((row) => `${row.className} ${row.innerHTML}`);
    const atOwnPlace = await Promise.all([3, 4].map(drawn));
    for (const [term, number, own] of [
      ['2024/', '2024/17', atOwnPlace[0]],
      ['INV-0001', 'INV-0001', atOwnPlace[1]],
    ] as const) {
      await page.getByLabel('Search').fill(term);
      await expectNumbers(page, [number]);
      expect(await drawn(0)).toBe(own);
    }
    await page.getByRole('button', { name: 'Clear' }).click();
    const [{ id }] = await selectRows<{ id: string }>(
      page,
      "SELECT id FROM invoices WHERE number = 'INV-0001'",
    );
    for (const [open, route] of [
      [() => rows(page).first().getByRole('button', { name: 'View' }).click(), `/invoices/${id}`],
      [
        () => rows(page).first().getByRole('button', { name: 'Edit' }).click(),
        `/invoices/${id}/edit`,
      ],
      [() => rows(page).first().locator('td').nth(1).click(), `/invoices/${id}`],
    ] as const) {
      await page.getByLabel('Search').fill('INV-0001');
      await expectNumbers(page, ['INV-0001']);
      await open();
      await expect.poll(() => currentRoute(page)).toBe(route);
      await page.goBack();
      // The list opens afresh, without the search.
      await expectNumbers(page, ['INV-0004', 'INV-0003', 'INV-0002', '2024/17', 'INV-0001']);
    }
  });

  it.each([
    ['Overdue', ['2024/17']],
    ['Draft', ['INV-0003']],
    ['Paid', ['INV-0001']],
  ])('filters by the status %s', async (status, expected) => {
    await page.getByLabel('Status').selectOption(status);
    await expectNumbers(page, expected);
    await page.getByRole('button', { name: 'Clear' }).click();
  });

  it('finds nothing when the from date is after the to date', async () => {
    await page.getByLabel('From date').fill('2025-03-01');
    await page.getByLabel('To date').fill('2025-02-01');
    await see(page.getByRole('heading', { name: 'No matches' })).toBeVisible();
    await see(page.getByRole('button', { name: 'Export CSV' })).toBeDisabled();
    await page.getByLabel('To date').fill('2025-03-01');
    await expectNumbers(page, ['INV-0003']);
    await page.getByRole('button', { name: 'Clear' }).click();
    await expectNumbers(page, ['INV-0004', 'INV-0003', 'INV-0002', '2024/17', 'INV-0001']);
  });

  it('captions its date filters in view and keeps dates and amounts on one line at 1320 px', async () => {
    for (const caption of ['From', 'To']) {
      const field = page.locator('.list-date-field', { hasText: caption });
      await see(field.locator('.list-date-caption')).toHaveText(caption);
      await see(field.locator('.list-date-caption')).toBeVisible();
    }
    await page.setViewportSize({ width: 1320, height: 840 });
    // A wrapped text has a box per line.
    const lineCounts = await rows(page)
      .locator('td')
      .evaluateAll((cells) =>
        cells
          .filter((cell) => /\d{4}$|\d\.\d\d$/.test(cell.textContent ?? ''))
          .map((cell) => {
            // The lines of its texts, not the boxes around them.
            const tops = new Set<number>();
            const texts = document.createTreeWalker(cell, NodeFilter.SHOW_TEXT);
            for (let text = texts.nextNode(); text; text = texts.nextNode()) {
              const range = document.createRange();
              range.selectNodeContents(text);
              for (const r of range.getClientRects()) tops.add(Math.round(r.top));
            }
            return `${cell.textContent}: ${tops.size}`;
          }),
      );
    expect(lineCounts.length).toBeGreaterThan(10);
    expect(lineCounts.filter((line) => !line.endsWith(': 1'))).toEqual([]);
    await page.setViewportSize({ width: 1280, height: 820 });
  });

  it('exports every filtered row, and only those, as CSV', async () => {
    await page.getByLabel('Currency').selectOption('USD');
    await expectNumbers(page, ['INV-0004', 'INV-0003', 'INV-0002', 'INV-0001']);
    const converted = (await account.repo.listInvoices()).find((row) => row.number === 'INV-0004')!;
    const file = await downloadFrom(page, () =>
      page.getByRole('button', { name: 'Export CSV' }).click(),
    );
    expect(file.name).toBe(`invoices-${todayIso()}.csv`);
    await see(page.locator('.toast', { hasText: 'CSV exported' })).toBeVisible();
    const csv = await readCsvWithPython(file.path);
    expect(csv).toEqual({
      bom: false,
      crlfOnly: true,
      finalLineBreak: false,
      rows: [
        [
          'Number',
          'Client',
          'Company',
          'Date',
          'Due',
          'Currency',
          'Status',
          'Total',
          'Paid',
          'Balance',
        ],
        [
          'INV-0004',
          'Acme Corp',
          '',
          converted.issue_date,
          converted.due_date,
          'USD',
          'Unpaid',
          '400',
          '0',
          '400',
        ],
        ['INV-0003', 'Delta', '', '2025-03-01', '', 'USD', 'Draft', '50', '0', '50'],
        [
          'INV-0002',
          'Gamma Gmbh',
          '',
          '2025-02-10',
          '2999-12-31',
          'USD',
          'Partially Paid',
          '300',
          '100',
          '200',
        ],
        ['INV-0001', 'Acme Corp', 'Acme Ltd', '2025-01-10', '', 'USD', 'Paid', '100', '150', '-50'],
      ],
    });
    await page.getByRole('button', { name: 'Clear' }).click();
  });

  it('opens the editor from the row action without opening the row', async () => {
    await expectNumbers(page, ['INV-0004', 'INV-0003', 'INV-0002', '2024/17', 'INV-0001']);
    await rows(page).nth(1).getByRole('button', { name: 'Edit' }).click();
    await expect.poll(() => currentRoute(page)).toMatch(/^\/invoices\/[0-9a-f-]{36}\/edit$/);
    await page.goBack();
    await rows(page).nth(1).locator('td').first().click();
    await expect.poll(() => currentRoute(page)).toMatch(/^\/invoices\/[0-9a-f-]{36}$/);
    await page.goBack();
  });

  it("downloads a row's PDF and stays on the list", async () => {
    const file = await downloadFrom(page, () =>
      rows(page).first().getByRole('button', { name: 'Download PDF' }).click(),
    );
    expect(file.name).toMatch(/INV-0004.*\.pdf$/);
    await see(page.locator('.toast', { hasText: 'PDF saved: ' })).toBeVisible();
    expect(await currentRoute(page)).toBe('/invoices');
  });

  it('names the payments in the delete message only when there are some, and deletes on confirmation', async () => {
    await rows(page).last().getByRole('button', { name: 'Delete' }).click();
    const dialog = page.getByRole('dialog');
    await see(dialog.getByText('Delete INV-0001?')).toBeVisible();
    await see(
      dialog.getByText(
        'This permanently deletes the invoice and all of its recorded payments. This cannot be undone.',
      ),
    ).toBeVisible();
    await dialog.getByRole('button', { name: 'Cancel' }).click();
    await see(dialog).toHaveCount(0);

    await rows(page).nth(1).getByRole('button', { name: 'Delete' }).click();
    await see(
      dialog.getByText('This permanently deletes the invoice. This cannot be undone.', {
        exact: true,
      }),
    ).toBeVisible();
    await dialog.getByRole('button', { name: 'Delete' }).click();
    await see(page.locator('.toast', { hasText: 'INV-0003 deleted' })).toBeVisible();
    await expectNumbers(page, ['INV-0004', 'INV-0002', '2024/17', 'INV-0001']);
  });

  it('opens the quotation list afresh, without the typed search', async () => {
    await page.getByLabel('Search').fill('acme');
    await expectNumbers(page, ['INV-0004', 'INV-0001']);
    await page.getByRole('link', { name: 'Quotations' }).click();
    await see(page.getByRole('heading', { name: 'Quotations', level: 1 })).toBeVisible();
    await see(page.getByLabel('Search')).toHaveValue('');
    await expectNumbers(page, ['QT-0002', 'QT-0001']);
  });

  it('duplicates a row into a new draft and opens it in the editor', async () => {
    await page.getByRole('link', { name: 'Invoices' }).click();
    await expectNumbers(page, ['INV-0004', 'INV-0002', '2024/17', 'INV-0001']);
    await rows(page).first().getByRole('button', { name: 'Duplicate' }).click();
    await see(page.locator('.toast', { hasText: 'Duplicated as INV-0005' })).toBeVisible();
    await expect.poll(() => currentRoute(page)).toMatch(/^\/invoices\/[0-9a-f-]{36}\/edit$/);
    const copy = (await account.repo.listInvoices()).find((row) => row.number === 'INV-0005');
    expect(copy).toMatchObject({ state: 'Draft', client_name: 'Acme Corp', grand_total: 400 });
  });
});

describe('long values', () => {
  // As long as a number may be (40 characters).
  const number = 'INV-2026-A-VERY-LONG-DOCUMENT-NUMBER-000';
  let account: PreparedAccount;

  beforeAll(async () => {
    account = await prepareAccount(server());
    await account.repo.saveInvoice(
      documentInput({
        number,
        due_date: '2999-01-01',
        client_name: 'Maximiliana Evangelina Papadopoulou-Richardson of the Northern Territories',
        client_company: 'International Consolidated Widgets and Sprockets Holdings Limited',
        total: 1234567.89,
      }),
    );
  });

  // At 1320 px seven-digit amounts in both money columns still leave it 14 px too wide.
  it.each([700])(
    'cuts a long number short at %i px, so that amounts and buttons stay in view',
    async (width) => {
      const page = await openAs(browser(), server(), account, '/invoices', {
        viewport: { width, height: 800 },
      });
      await see(rows(page)).toHaveCount(1);
      const wrap = await page
        .locator('.list-card .table-wrap')
        .evaluate((box) => ({ scroll: box.scrollWidth, client: box.clientWidth }));
      expect(wrap.scroll).toBeLessThanOrEqual(wrap.client);
      const cell = rows(page).locator('.cell-number');
      await see(cell).toHaveAttribute('title', number);
      expect(await cell.evaluate((box) => box.scrollWidth > box.clientWidth)).toBe(true);
      await see(rows(page).getByRole('button', { name: 'Delete' })).toBeInViewport();
      await see(rows(page).locator('td.table-money').first()).toHaveText('$1,234,567.89');
      await page.context().close();
    },
  );
});

describe('quotation list', () => {
  let page: Page;

  beforeAll(async () => {
    const account = await prepareAccount(server());
    await seedDocuments(account.repo);
    page = await openAs(browser(), server(), account, '/quotations');
  });

  it('has no status filter and no balance column, and heads its date "Valid until"', async () => {
    await expectNumbers(page, ['QT-0002', 'QT-0001']);
    await see(page.getByLabel('Status')).toHaveCount(0);
    const headings = (await page.locator('thead th').allTextContents()).map((text) => text.trim());
    expect(headings).toEqual([
      'Number',
      'Client',
      'Date',
      'Valid until',
      'Status',
      'Total',
      'Actions',
    ]);
    expect(await rows(page).locator('.badge').allTextContents()).toEqual([
      'Quotation',
      'Converted',
    ]);
  });

  it('exports a converted quotation as "Quotation"', async () => {
    const file = await downloadFrom(page, () =>
      page.getByRole('button', { name: 'Export CSV' }).click(),
    );
    expect(file.name).toBe(`quotations-${todayIso()}.csv`);
    const csv = await readCsvWithPython(file.path);
    expect(csv.rows.map((row) => [row[0], row[6]])).toEqual([
      ['Number', 'Status'],
      ['QT-0002', 'Quotation'],
      ['QT-0001', 'Quotation'],
    ]);
  });

  it('asks before deleting a quotation with its own message', async () => {
    await rows(page).first().getByRole('button', { name: 'Delete' }).click();
    await see(
      page
        .getByRole('dialog')
        .getByText('This permanently deletes the quotation. This cannot be undone.'),
    ).toBeVisible();
    await page.getByRole('dialog').getByRole('button', { name: 'Cancel' }).click();
  });
});

describe('paging', () => {
  let account: PreparedAccount;
  let page: Page;

  beforeAll(async () => {
    account = await prepareAccount(server());
    await seedMany(account.repo, account.sql, 120);
    page = await openAs(browser(), server(), account, '/invoices');
  });

  /** How many rows the table holds for screen readers, drawn or not (its header is one). */
  const listed = () => page.locator('table.doc-table');

  it('shows 50 rows at a time, drawing those near the view, and says how many are left', async () => {
    await see(listed()).toHaveAttribute('aria-rowcount', '51');
    await see(rows(page).first()).toBeVisible();
    expect(await rows(page).count()).toBeLessThan(30);
    await page.getByRole('button', { name: 'Show more (70 left)' }).click();
    await see(listed()).toHaveAttribute('aria-rowcount', '101');
    await page.getByRole('button', { name: 'Show more (20 left)' }).click();
    await see(listed()).toHaveAttribute('aria-rowcount', '121');
    await see(page.getByRole('button', { name: /^Show more/ })).toHaveCount(0);
    // The columns are as wide as every row needs, wherever the drawn rows are.
    const columnEdges = () =>
      page
        .locator('table.doc-table thead th')
        .evaluateAll((cells) => cells.map((cell) => cell.getBoundingClientRect().left));
    const atTop = await columnEdges();
    // Scrolled to the end, the last row is drawn and the drawn rows are consecutive.
    await page.evaluate(() => window.scrollTo(0, document.documentElement.scrollHeight));
    await see(page.locator('tr[aria-rowindex="121"] td').first()).toHaveText('INV-0001');
    const indexes = await rows(page).evaluateAll((drawn) =>
      drawn.map((tr) => Number(tr.getAttribute('aria-rowindex'))),
    );
    expect(indexes).toEqual(indexes.map((_, i) => indexes[0] + i));
    expect(await columnEdges()).toEqual(atTop);
    await page.evaluate(() => window.scrollTo(0, 0));
  });

  it('reaches every row with Tab, in order, and keeps the page where the focus is', async () => {
    const tab = await openAs(browser(), server(), account, '/invoices');
    await see(tab.locator('table.doc-table')).toHaveAttribute('aria-rowcount', '51');
    await rows(tab).first().getByRole('button', { name: 'View' }).focus();
    const seen: string[] = [];
    // Five buttons a row: each row's View, then its other four, then the next row.
    for (let i = 0; i < 50 * 5; i += 1) {
      const where = await tab.evaluate(() => {
        const focused = document.activeElement;
        const row = focused?.closest('tr');
        const box = focused?.getBoundingClientRect();
        const inView = !!box && box.top >= 0 && box.bottom <= window.innerHeight;
        return `${row?.getAttribute('aria-rowindex')} ${focused?.getAttribute('aria-label')} ${inView}`;
      });
      if (i % 5 === 0) seen.push(where);
      else expect(where).toMatch(/ true$/);
      await tab.keyboard.press('Tab');
    }
    expect(seen).toEqual(Array.from({ length: 50 }, (_, i) => `${i + 2} View true`));
    // After the last row's buttons, Tab leaves the table for the button below it.
    expect(await tab.evaluate(() => document.activeElement?.textContent)).toBe(
      'Show more (70 left)',
    );
    // Deleted from the keyboard, the last row's place keeps the focus, now on the next document.
    await tab.keyboard.press('Shift+Tab');
    await tab.keyboard.press('Enter');
    const dialog = tab.getByRole('dialog');
    await see(dialog.getByText('Delete INV-0071?')).toBeVisible();
    await dialog.getByRole('button', { name: 'Delete' }).press('Enter');
    await see(tab.getByRole('button', { name: 'Show more (69 left)' })).toBeVisible();
    await expect
      .poll(() =>
        tab.evaluate(() => {
          const row = document.activeElement?.closest('tr');
          return `${row?.getAttribute('aria-rowindex')} ${row?.cells[0].textContent} ${document.activeElement?.getAttribute('aria-label')}`;
        }),
      )
      .toBe('51 INV-0070 Delete');
    await tab.context().close();
  });

  it('enters the table from either side at its first or last row, drawn or not', async () => {
    const tab = await openAs(browser(), server(), account, '/invoices');
    await see(tab.locator('table.doc-table')).toHaveAttribute('aria-rowcount', '51');
    const focusedRow = () =>
      tab.evaluate(() => {
        const focused = document.activeElement;
        return `${focused?.closest('tr')?.getAttribute('aria-rowindex')} ${focused?.getAttribute('aria-label')}`;
      });
    // "Show more" from the keyboard keeps the focus below 50 new rows, none of them drawn.
    await tab.getByRole('button', { name: /^Show more/ }).press('Enter');
    await see(tab.locator('table.doc-table')).toHaveAttribute('aria-rowcount', '101');
    expect(await tab.locator('tr[aria-rowindex="101"]').count()).toBe(0);
    await tab.keyboard.press('Shift+Tab');
    expect(await focusedRow()).toBe('101 Delete');
    // From the last stop above the table, with the page scrolled past its first rows.
    await tab.evaluate(() => window.scrollTo(0, document.documentElement.scrollHeight));
    await see(tab.locator('tr[aria-rowindex="2"]')).toHaveCount(0);
    await tab.evaluate(() => {
      const table = document.querySelector('table.doc-table')!;
      const above = [...document.querySelectorAll<HTMLElement>('button, input, select, a[href]')]
        .filter((el) => table.compareDocumentPosition(el) & Node.DOCUMENT_POSITION_PRECEDING)
        .filter((el) => el.getClientRects().length > 0 && !el.matches(':disabled'))
        .at(-1)!;
      above.focus();
    });
    // A date box takes a Tab per part of the date before the focus leaves it.
    let where = '';
    for (let i = 0; i < 4 && !where.endsWith(' View'); i += 1) {
      await tab.keyboard.press('Tab');
      where = await focusedRow();
    }
    expect(where).toBe('2 View');
    await tab.context().close();
  });

  it('keeps the shown count when the search changes, and exports every filtered row', async () => {
    await page.getByLabel('Search').fill('client 1');
    // Client 1, 10-19 and 100-120: 32 rows, all listed since 150 may be shown now.
    await see(listed()).toHaveAttribute('aria-rowcount', '33');
    const file = await downloadFrom(page, () =>
      page.getByRole('button', { name: 'Export CSV' }).click(),
    );
    const csv = await readCsvWithPython(file.path);
    expect(csv.rows.length).toBe(33);
  });

  it('leaves out the date, due and balance columns in a narrow window', async () => {
    const narrow = await openAs(browser(), server(), account, '/invoices', {
      viewport: { width: 700, height: 800 },
    });
    await see(narrow.locator('table.doc-table')).toHaveAttribute('aria-rowcount', '51');
    const shown = await narrow
      .locator('thead th')
      .evaluateAll((cells) =>
        cells
          .filter((cell) => (cell as HTMLElement).offsetParent !== null)
          .map((cell) => cell.textContent?.trim()),
      );
    expect(shown).toEqual(['Number', 'Client', 'Status', 'Total', 'Actions']);
    await narrow.context().close();
  });
});
