// The editor and the view where a new user trips: the items table at common
// window widths, reads that fail, a quotation whose invoice is gone, and a
// restored document in a currency the list does not offer.
import { describe, expect, it } from 'vitest';
import type { Page, Route } from 'playwright-core';
import { currentRoute, see } from './harness';
import { documentInput, openAs, setUpAccount } from './checks/preparedAccount';

const { server, browser, account } = setUpAccount();

async function go(page: Page, route: string): Promise<void> {
  await page.goto(`${server().origin}/#${route}`);
}

/** Fails every read of one document row until the returned function is called. */
async function failDocumentReads(page: Page): Promise<() => Promise<void>> {
  const handler = async (route: Route) => {
    const body = route.request().postDataJSON() as { sql?: string };
    if (body.sql?.startsWith('SELECT * FROM invoices WHERE id = ?')) {
      await route.fulfill({
        status: 500,
        contentType: 'application/json',
        body: JSON.stringify({ error: 'disk I/O error' }),
      });
    } else {
      await route.continue();
    }
  };
  await page.route('**/api/sql', handler);
  return () => page.unroute('**/api/sql', handler);
}

describe('items table', () => {
  const NAME = 'Hosting (12 months), backups and support';

  /** Every figure box and the subtotal show their whole text, and nothing scrolls sideways. */
  async function clipped(page: Page): Promise<string[]> {
    return page.evaluate(() => {
      const out: string[] = [];
      for (const el of document.querySelectorAll<HTMLElement>(
        '.ed-item input, .ed-item select, .ed-net',
      )) {
        if (el.scrollWidth > el.clientWidth)
          out.push(
            `${el.getAttribute('aria-label') ?? el.className} (${el.scrollWidth} > ${el.clientWidth})`,
          );
      }
      // A select's text is not scrolled but cut, so its width is measured against the words shown.
      for (const select of document.querySelectorAll<HTMLSelectElement>('.ed-item select')) {
        const style = getComputedStyle(select);
        const probe = document.createElement('span');
        probe.style.font = style.font;
        probe.style.position = 'absolute';
        probe.textContent = select.selectedOptions[0]?.textContent ?? '';
        document.body.append(probe);
        const room =
          select.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight) - 16;
        if (probe.getBoundingClientRect().width > room)
          out.push(`${probe.textContent} cut in its select`);
        probe.remove();
      }
      const scroller = document.querySelector<HTMLElement>('.ed-items-scroll')!;
      if (scroller.scrollWidth > scroller.clientWidth) out.push('items table scrolls sideways');
      if (document.documentElement.scrollWidth > window.innerWidth)
        out.push('page scrolls sideways');
      return out;
    });
  }

  it.each([
    [1320, 'light'],
    [1600, 'dark'],
    [1100, 'light'],
    [720, 'dark'],
  ] as const)('shows the largest usual values whole at %d px (%s)', async (width, colorScheme) => {
    const page = await openAs(browser(), server(), account(), '/invoices/new', {
      viewport: { width, height: 900 },
      colorScheme,
    });
    await page.getByLabel('Item 1 name').fill(NAME);
    await page.getByLabel('Item 1 quantity').fill('9999.99');
    await page.getByLabel('Item 1 price').fill('999999.99');
    await page.getByLabel('Item 1 discount').fill('999999.99');
    await page.getByLabel('Discount type').selectOption('amount');
    await page.getByLabel('Item 1 tax').fill('12.5');
    await see(page.getByTestId('item-1-subtotal')).toHaveText('$9,998,989,900.01');
    expect(await clipped(page)).toEqual([]);
    expect(NAME.length).toBe(40);
    await page.context().close();
  });
});

describe('reads that fail', () => {
  it.each([
    ['the view', '', (page: Page) => page.getByText('Flaky Disk Ltd').first()],
    ['the editor', '/edit', (page: Page) => page.getByRole('heading', { name: /^Edit invoice / })],
  ])(
    '%s shows the failure in place with "Try again" and a way back',
    async (_what, suffix, loaded) => {
      const doc = await account().repo.saveInvoice(
        documentInput({ client_name: 'Flaky Disk Ltd', total: 75 }),
      );
      const page = await openAs(browser(), server(), account(), '/invoices');
      const restore = await failDocumentReads(page);
      await go(page, `/invoices/${doc.id}${suffix}`);
      const alert = page.getByRole('alert');
      await see(alert.getByText('disk I/O error')).toBeVisible();
      await see(page.getByRole('progressbar')).toHaveCount(0);
      await see(alert.getByRole('link', { name: 'Back to invoices' })).toBeVisible();
      // The shell stays: the sidebar's links still lead away.
      await see(page.getByRole('button', { name: 'Log out' })).toBeVisible();
      await restore();
      await alert.getByRole('button', { name: 'Try again' }).click();
      await see(loaded(page)).toBeVisible();
      await see(page.getByRole('alert')).toHaveCount(0);
      await page.context().close();
    },
  );
});

describe('documents in odd states', () => {
  it('offers "Convert to invoice" again once the converted invoice is deleted', async () => {
    const quote = await account().repo.saveInvoice(
      documentInput({ doc_type: 'quotation', client_name: 'Second Try', total: 300 }),
    );
    const first = await account().repo.convertQuotation(quote.id);
    await account().repo.deleteInvoice(first.id);
    const page = await openAs(browser(), server(), account(), `/invoices/${quote.id}`);
    await see(page.getByRole('button', { name: 'Open invoice' })).toHaveCount(0);
    await page.getByRole('button', { name: 'Convert to invoice' }).click();
    await expect
      .poll(() => currentRoute(page), { timeout: 15000 })
      .toMatch(/^\/invoices\/[0-9a-f-]{36}$/);
    expect(await currentRoute(page)).not.toBe(`/invoices/${first.id}`);
    await see(page.getByText('Second Try').first()).toBeVisible();
    await page.context().close();
  });

  it('keeps a stored currency the list lacks selected and saves in it', async () => {
    const doc = await account().repo.saveInvoice(
      documentInput({ client_name: 'Tokyo Trading', total: 5000 }),
    );
    await account().sql.execute("UPDATE invoices SET currency = 'JPY' WHERE id = ?", [doc.id]);
    const page = await openAs(browser(), server(), account(), `/invoices/${doc.id}/edit`);
    const currency = page.getByLabel('Currency');
    await see(currency).toHaveValue('JPY');
    await page.getByLabel('Template').selectOption('modern');
    await page.getByRole('button', { name: 'Save invoice' }).click();
    await expect.poll(() => currentRoute(page), { timeout: 15000 }).toBe(`/invoices/${doc.id}`);
    const saved = await account().repo.getInvoice(doc.id);
    expect([saved?.currency, saved?.template]).toEqual(['JPY', 'modern']);
    await page.context().close();
  });
});

describe('input the editor changes', () => {
  it('says what a long client name loses, keeps a figure as typed until it reads, and shows no zero discount', async () => {
    const page = await openAs(browser(), server(), account(), '/invoices/new');
    const name = `${'Northwind Traders International '.repeat(5)}Holdings`;
    await page.getByLabel('Client name *').fill(name);
    const dropped = name.slice(150);
    await see(
      page.locator('.field-hint', { hasText: 'Only the first 150 characters are kept' }),
    ).toHaveText(
      `Only the first 150 characters are kept: "${dropped}" (${dropped.length} characters) will be left out.`,
    );
    await page.getByLabel('Client name *').fill(name.slice(0, 150));
    await see(page.locator('.field-hint', { hasText: 'Only the first' })).toHaveCount(0);

    const summary = page.getByRole('region', { name: 'Summary' });
    const quantity = page.getByLabel('Item 1 quantity');
    await page.getByLabel('Item 1 price').fill('100');
    await quantity.fill('2');
    await see(page.getByTestId('item-1-subtotal')).toHaveText('$200.00');
    await quantity.fill('1e');
    await see(quantity).toHaveValue('1e');
    await see(quantity).toHaveAttribute('aria-invalid', 'true');
    await see(page.getByTestId('item-1-subtotal')).toHaveText('$200.00');
    await quantity.fill('3');
    await see(page.getByTestId('item-1-subtotal')).toHaveText('$300.00');
    await see(quantity).toHaveAttribute('aria-invalid', null as unknown as string);

    await see(summary.getByText('Total discount')).toHaveCount(0);
    await page.getByLabel('Item 1 discount').fill('10');
    await see(summary.getByText('Total discount')).toHaveCount(1);
    await page.context().close();
  });
});
