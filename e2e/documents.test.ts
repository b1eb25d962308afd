// Documents as a person handles them: the editor (picker, live totals, rows,
// drafts), the view (payments, adjustments, balances, PDF, conversion,
// duplication, deletion) against a real server and database.
import { beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import {
  currentRoute,
  freshAccount,
  openApp,
  see,
  selectRows,
  setUpServerAndBrowser,
} from './harness';

const { server, browser } = setUpServerAndBrowser();
let page: Page;

beforeAll(async () => {
  ({ page } = await openApp(browser(), server()));
  await freshAccount(page, server());
});

const ID = /^\/invoices\/([0-9a-f-]{36})$/;

async function go(route: string): Promise<void> {
  await page.goto(`${server().origin}/#${route}`);
}

/** Opens a new-document route afresh even when the same route is already shown. */
async function openNew(route: string): Promise<void> {
  await go('/invoices');
  await see(page.locator('.topbar-title')).toHaveText('Invoices');
  await go(route);
  await see(page.getByLabel('Item 1 name')).toBeVisible();
}

function toast(text: string) {
  return page.locator('.toast', { hasText: text });
}

function button(name: string) {
  return page.getByRole('button', { name, exact: true });
}

function statusCard() {
  return page.getByRole('region', { name: /^(Payment|Quotation) status$/ });
}

function paymentRows() {
  return page.getByTestId('payment-row');
}

async function waitForRoute(pattern: RegExp): Promise<string> {
  await expect.poll(() => currentRoute(page), { timeout: 15000, interval: 50 }).toMatch(pattern);
  return currentRoute(page);
}

/** The id of the document the view shows. */
async function viewedId(): Promise<string> {
  const route = await waitForRoute(ID);
  return ID.exec(route)![1];
}

interface DocRow {
  number: string;
  state: string;
  amount_paid: number;
  grand_total: number;
  converted_to: string | null;
  doc_type: string;
}

async function stored(id: string): Promise<DocRow | undefined> {
  const rows = await selectRows<DocRow>(
    page,
    'SELECT number, state, amount_paid, grand_total, converted_to, doc_type FROM invoices WHERE id = ?',
    [id],
  );
  return rows[0];
}

let quotationId = '';
let convertedId = '';
let invoiceId = '';

describe('quotation', () => {
  it('is written, saved, converted, and then offers "Open invoice"', async () => {
    await go('/invoices/new?type=quotation');
    await see(page.getByRole('heading', { name: 'New quotation' })).toBeVisible();
    await see(page.getByLabel('Quotation number')).toHaveValue('QT-0001');
    await see(page.getByLabel('Valid until')).toBeVisible();
    await see(page.getByRole('region', { name: 'Summary' }).getByText('Amount paid')).toBeHidden();

    await page.getByLabel('Client name *').fill('Northwind Traders');
    await page.getByLabel('Company').fill('Northwind Ltd');
    await page.getByLabel('Email').fill('bill@northwind.example');
    await page.getByLabel('Item 1 name').fill('Discovery workshop');
    await page.getByLabel('Item 1 price').fill('400');
    await button('Save quotation').click();

    quotationId = await viewedId();
    await see(toast('QT-0001 saved')).toBeVisible();
    await see(page.getByText('QUOTATION', { exact: true })).toBeVisible();
    await see(page.getByText('Prepared for', { exact: true })).toBeVisible();
    await see(page.getByTestId('paper-stamp')).toHaveCount(0);
    await see(page.getByRole('region', { name: 'Payment history' })).toHaveCount(0);
    await see(statusCard().locator('.badge')).toHaveText('Quotation');
    // No phone on this client: WhatsApp is off and says why; e-mail is on.
    const whatsapp = button('Send on WhatsApp');
    await see(whatsapp).toBeDisabled();
    await see(whatsapp).toHaveAttribute('title', 'Add the client phone number first');
    await see(button('Send by email')).toBeEnabled();

    await button('Convert to invoice').click();
    await see(toast('Invoice INV-0001 created')).toBeVisible();
    convertedId = await viewedId();
    expect(convertedId).not.toBe(quotationId);
    await see(page.getByText('INVOICE', { exact: true })).toBeVisible();
    expect((await stored(quotationId))?.converted_to).toBe(convertedId);

    await go(`/invoices/${quotationId}`);
    await see(statusCard().locator('.badge')).toHaveText('Converted');
    await see(button('Convert to invoice')).toHaveCount(0);
    await button('Open invoice').click();
    await waitForRoute(new RegExp(`^/invoices/${convertedId}$`));
  });
});

describe('invoice editor', () => {
  it('picks a saved client by company, and drops the link once the name is changed', async () => {
    await go('/invoices/new');
    await see(page.getByLabel('Invoice number')).toHaveValue('INV-0002');
    const name = page.getByLabel('Client name *');
    await name.fill('wind');
    const option = page.getByRole('option', { name: /Northwind Traders/ });
    await see(option).toBeVisible();
    await see(option).toHaveText('Northwind TradersNorthwind Ltd · bill@northwind.example');
    await option.click();
    await see(page.getByLabel('Company')).toHaveValue('Northwind Ltd');
    await see(page.getByLabel('Email')).toHaveValue('bill@northwind.example');
    await see(page.getByText('Saved client', { exact: true })).toBeVisible();

    await name.fill('Northwind Trader');
    await see(page.getByText('Saved client', { exact: true })).toBeHidden();
    // Typing the exact name back does not restore the link; only a pick does.
    await name.fill('Northwind Traders');
    await see(page.getByText('Saved client', { exact: true })).toBeHidden();
    await page.getByRole('option', { name: /Northwind Traders/ }).click();
    await see(page.getByText('Saved client', { exact: true })).toBeVisible();
  });

  it('keeps live totals over three items, moves one up, removes one and reports a bad quantity', async () => {
    const grand = page.getByTestId('summary-grand-total');
    await page.getByLabel('Item 1 name').fill('Design');
    await page.getByLabel('Item 1 quantity').fill('2');
    await page.getByLabel('Item 1 price').fill('100');
    await see(grand).toHaveText('$200.00');

    await button('Add item').click();
    await page.getByLabel('Item 2 name').fill('Hosting');
    await page.getByLabel('Item 2 price').fill('50');
    await page.getByLabel('Item 2 discount').fill('10');
    await see(page.getByTestId('item-2-subtotal')).toHaveText('$45.00');
    await see(page.locator('.ed-items').getByText('-$5.00', { exact: true })).toBeVisible();

    await button('Add item').click();
    await page.getByLabel('Item 3 name').fill('Support');
    await page.getByLabel('Item 3 quantity').fill('3');
    await page.getByLabel('Item 3 price').fill('19.99');
    await page.getByLabel('Item 3 tax').fill('17');
    // 200 + 45 + 59.97 + tax 10.19 (rounded per line)
    await see(grand).toHaveText('$315.16');
    const summary = page.getByRole('region', { name: 'Summary' });
    await see(summary.getByText('-$5.00')).toBeVisible();
    await see(summary.getByText('$10.19')).toBeVisible();

    await see(button('Move up').first()).toBeDisabled();
    await button('Move up').nth(2).click();
    await see(page.getByLabel('Item 2 name')).toHaveValue('Support');
    await see(page.getByLabel('Item 3 name')).toHaveValue('Hosting');
    await see(page.getByLabel('Item 3 price')).toHaveValue('50');

    await button('Remove item').nth(2).click();
    await see(page.getByLabel('Item 3 name')).toHaveCount(0);
    await see(grand).toHaveText('$270.16');

    // An emptied quantity counts as 0 on screen and is refused by the save.
    await page.getByLabel('Item 1 quantity').fill('');
    await see(page.getByTestId('item-1-subtotal')).toHaveText('$0.00');
    await see(grand).toHaveText('$70.16');
    await button('Save draft').click();
    const alert = page.getByRole('alert');
    await see(alert).toHaveText('Item 1: quantity must be more than 0.');
    await see(alert).toBeInViewport();
    await page.getByLabel('Item 1 quantity').fill('2');
    await see(grand).toHaveText('$270.16');
  });

  it('saves a draft, then issues it from the editor', async () => {
    await button('Save draft').click();
    invoiceId = await viewedId();
    await see(toast('INV-0002 saved')).toBeVisible();
    await see(statusCard().locator('.badge')).toHaveText('Draft');
    // The paper keeps the payment status and the rows in their saved order.
    await see(page.getByTestId('paper-stamp')).toHaveText('UNPAID');
    const names = page.locator('.paper-item-name');
    expect(await names.allTextContents()).toEqual(['Design', 'Support']);
    expect(await stored(invoiceId)).toMatchObject({ state: 'Draft', grand_total: 270.16 });

    await button('Edit').click();
    await waitForRoute(new RegExp(`^/invoices/${invoiceId}/edit$`));
    await see(page.getByRole('heading', { name: 'Edit invoice INV-0002' })).toBeVisible();
    await see(page.getByText(/^Status: Draft/)).toBeVisible();
    await see(
      page.getByRole('group', { name: 'Document type' }).getByRole('button', { name: 'Quotation' }),
    ).toBeDisabled();
    await button('Save invoice').click();
    await waitForRoute(new RegExp(`^/invoices/${invoiceId}$`));
    await see(statusCard().locator('.badge')).toHaveText('Unpaid');
    expect((await stored(invoiceId))?.state).toBe('Sent');
  });
});

describe('payments', () => {
  async function openPaymentDialog() {
    await statusCard().getByRole('button', { name: 'Record payment' }).click();
    const dialog = page.getByRole('dialog', { name: 'Record payment' });
    await see(dialog).toBeVisible();
    return dialog;
  }

  it('records a partial payment', async () => {
    const dialog = await openPaymentDialog();
    const amount = dialog.getByLabel('Amount (USD)');
    await see(amount).toHaveValue('270.16');
    await see(dialog.getByText('Remaining balance: $270.16')).toBeVisible();
    await amount.fill('100');
    await dialog.getByLabel('Method').selectOption('PayPal');
    await dialog.getByLabel('Transaction reference').fill('PP-42');
    await dialog.getByRole('button', { name: 'Record payment' }).click();

    await see(toast('Payment of $100.00 recorded')).toBeVisible();
    await see(dialog).toHaveCount(0);
    await see(statusCard().locator('.badge')).toHaveText('Partially Paid');
    await see(page.getByTestId('side-remaining')).toHaveText('$170.16');
    await see(page.getByTestId('paper-due')).toHaveText('$170.16');
    await see(paymentRows()).toHaveCount(1);
    await see(
      paymentRows()
        .first()
        .getByText(/^PayPal · \d\d \w{3} \d{4} · PP-42$/),
    ).toBeVisible();
  });

  it('refuses an over-payment until it is an authorised adjustment with a reason', async () => {
    const dialog = await openPaymentDialog();
    const amount = dialog.getByLabel('Amount (USD)');
    await see(amount).toHaveValue('170.16');
    const box = dialog.getByLabel(/^Authorized adjustment/);
    await see(box).toHaveCount(0);

    await amount.fill('200');
    await see(amount).toHaveAttribute('aria-invalid', 'true');
    await see(box).toBeVisible();
    const submit = dialog.getByRole('button', { name: 'Record payment' });
    await submit.click();
    await see(dialog.getByRole('alert')).toHaveText(
      'Amount exceeds the remaining balance (170.16). Tick "Authorized adjustment" to record an overpayment.',
    );

    await box.check();
    await see(amount).toHaveAttribute('aria-invalid', 'false');
    const reason = dialog.getByLabel('Reason for adjustment *');
    await reason.fill('ok ');
    await submit.click();
    await see(dialog.getByRole('alert')).toHaveText('Please write a reason for this adjustment.');
    await reason.fill('Client rounded up');
    await submit.click();

    await see(toast('Payment of $200.00 recorded')).toBeVisible();
    await see(statusCard().locator('.badge')).toHaveText('Paid');
    await see(page.getByTestId('paper-stamp')).toHaveText('PAID');
    // Over-paid: the parties block never shows less than zero, the sums do.
    await see(page.getByTestId('paper-due')).toHaveText('$0.00');
    await see(page.getByTestId('paper-balance')).toHaveText('-$29.84');
    await see(page.getByTestId('side-remaining')).toHaveText('-$29.84');
    await see(paymentRows()).toHaveCount(2);
    const adjusted = paymentRows().filter({ hasText: 'Adjustment' });
    await see(adjusted).toHaveCount(1);
    await see(adjusted.getByText('$200.00')).toBeVisible();
    await see(adjusted.getByText('Client rounded up')).toBeVisible();
    expect(await stored(invoiceId)).toMatchObject({ amount_paid: 300 });
  });

  it('deletes a payment after confirmation and updates the balance', async () => {
    const adjusted = paymentRows().filter({ hasText: 'Adjustment' });
    await adjusted.getByRole('button', { name: 'Delete payment' }).click();
    const confirm = page.getByRole('dialog', { name: 'Delete payment?' });
    await see(
      confirm.getByText('The $200.00 payment will be removed and the balance updated.'),
    ).toBeVisible();
    await confirm.getByRole('button', { name: 'Delete' }).click();

    await see(toast('Payment deleted')).toBeVisible();
    await see(paymentRows()).toHaveCount(1);
    await see(statusCard().locator('.badge')).toHaveText('Partially Paid');
    await see(page.getByTestId('side-remaining')).toHaveText('$170.16');
    expect(await stored(invoiceId)).toMatchObject({ amount_paid: 100 });
  });
});

describe('document actions', () => {
  it('loads the PDF writer and its fonts while the document is on screen, before any click', async () => {
    const missingChunks = async () => {
      const names = await page.evaluate(() =>
        performance.getEntriesByType('resource').map((entry) => entry.name),
      );
      return ['/assets/invoicePdf-', '/assets/fontkit', 'pdf-fonts-'].filter(
        (part) => !names.some((name) => name.includes(part)),
      );
    };
    await expect.poll(missingChunks, { timeout: 15000 }).toEqual([]);
  });

  it('downloads the PDF through the browser', async () => {
    const download = page.waitForEvent('download');
    await button('Download PDF').click();
    const file = await download;
    expect(file.suggestedFilename()).toBe('INV-0002-Northwind-Traders.pdf');
    const stream = await file.createReadStream();
    const chunks: Buffer[] = [];
    for await (const chunk of stream) chunks.push(chunk as Buffer);
    const bytes = Buffer.concat(chunks);
    expect(bytes.subarray(0, 5).toString('latin1')).toBe('%PDF-');
    await see(toast('PDF saved: INV-0002-Northwind-Traders.pdf')).toBeVisible();
  });

  it('duplicates into a fresh draft opened in the editor', async () => {
    await button('Duplicate').click();
    await see(toast('Duplicated as INV-0003')).toBeVisible();
    const route = await waitForRoute(/^\/invoices\/[0-9a-f-]{36}\/edit$/);
    const copyId = route.split('/')[2];
    await see(page.getByRole('heading', { name: 'Edit invoice INV-0003' })).toBeVisible();
    await see(page.getByLabel('Item 2 name')).toHaveValue('Support');
    expect(await stored(copyId)).toMatchObject({
      state: 'Draft',
      amount_paid: 0,
      grand_total: 270.16,
    });
  });

  it('deletes a document only after its confirmation', async () => {
    await button('Cancel').click();
    await waitForRoute(new RegExp(`^/invoices/${invoiceId}$`));
    await button('Delete invoice').click();
    let confirm = page.getByRole('dialog', { name: 'Delete INV-0002?' });
    await see(
      confirm.getByText('This permanently deletes it, including any recorded payments.'),
    ).toBeVisible();
    await confirm.getByRole('button', { name: 'Cancel' }).click();
    await see(confirm).toHaveCount(0);
    expect(await stored(invoiceId)).toBeDefined();

    await button('Delete invoice').click();
    confirm = page.getByRole('dialog', { name: 'Delete INV-0002?' });
    await confirm.getByRole('button', { name: 'Delete' }).click();
    await see(toast('INV-0002 deleted')).toBeVisible();
    await waitForRoute(/^\/invoices$/);
    await see(page.locator('.topbar-title')).toHaveText('Invoices');
    expect(await stored(invoiceId)).toBeUndefined();
    const orphans = await selectRows<{ n: number }>(
      page,
      'SELECT COUNT(*) AS n FROM payments WHERE invoice_id = ?',
      [invoiceId],
    );
    expect(orphans[0].n).toBe(0);
  });

  it('shows a missing document as not found, and the editor leaves for the list', async () => {
    await go(`/invoices/${invoiceId}`);
    await see(page.getByRole('heading', { name: 'Invoice not found' })).toBeVisible();
    await page.getByRole('link', { name: 'Back to invoices' }).click();
    await waitForRoute(/^\/invoices$/);
    await see(page.locator('.topbar-title')).toHaveText('Invoices');

    await go(`/invoices/${invoiceId}/edit`);
    await see(toast('Invoice not found')).toBeVisible();
    await waitForRoute(/^\/invoices$/);
  });
});

describe('editor details', () => {
  it('switches a new document to a quotation with the next quotation number, keeping the due date', async () => {
    await openNew('/invoices/new');
    await page.getByLabel('Invoice number').fill('MY-OWN-7');
    await page.getByLabel('Due date').fill('2031-05-06');
    await page
      .getByRole('group', { name: 'Document type' })
      .getByRole('button', { name: 'Quotation' })
      .click();
    await see(page.getByRole('heading', { name: 'New quotation' })).toBeVisible();
    await see(page.getByLabel('Quotation number')).toHaveValue('QT-0002');
    await see(page.getByLabel('Valid until')).toHaveValue('2031-05-06');
    await see(
      page.getByRole('region', { name: 'Summary' }).getByText('Remaining balance'),
    ).toBeHidden();
    await see(button('Save quotation')).toBeVisible();
  });

  it('reads a picked logo into a PNG of at most 600 px and refuses other files', async () => {
    await openNew('/invoices/new');
    await button('Edit details').click();
    const chooser = page.locator('input[type=file]');
    const wide = await page.evaluate(() => {
      const canvas = document.createElement('canvas');
      canvas.width = 4000;
      canvas.height = 1000;
      const g = canvas.getContext('2d')!;
      g.fillStyle = '#0e8f6f';
      g.fillRect(0, 0, 4000, 1000);
      return canvas.toDataURL('image/jpeg').split(',')[1];
    });
    await chooser.setInputFiles({
      name: 'wide.jpg',
      mimeType: 'image/jpeg',
      buffer: Buffer.from(wide, 'base64'),
    });
    const logo = page.getByAltText('Logo');
    await see(logo).toBeVisible();
    const read = () =>
      logo.evaluate((img: HTMLImageElement) => ({
        png: img.src.startsWith('data:image/png;base64,'),
        size: `${img.naturalWidth}x${img.naturalHeight}`,
      }));
    await expect.poll(read).toEqual({ png: true, size: '600x150' });

    await chooser.setInputFiles({
      name: 'notes.png',
      mimeType: 'text/plain',
      buffer: Buffer.from('hello'),
    });
    await see(toast('Please choose a PNG, JPG, WEBP or SVG image.')).toBeVisible();
    await chooser.setInputFiles({
      name: 'broken.png',
      mimeType: 'image/png',
      buffer: Buffer.from('not an image'),
    });
    await see(toast('Could not read this image.')).toBeVisible();
    // Failures leave the earlier logo in place; Remove clears it.
    expect(await read()).toEqual({ png: true, size: '600x150' });
    await button('Remove').click();
    await see(logo).toHaveCount(0);
    await see(page.getByText('No logo', { exact: true })).toBeVisible();
  });

  it('stores the guest-post setting when a document is saved with those fields ticked', async () => {
    const setting = async () =>
      (
        await selectRows<{ guest_post_fields: number }>(
          page,
          'SELECT guest_post_fields FROM settings',
        )
      )[0].guest_post_fields;
    expect(await setting()).toBe(0);
    await openNew('/invoices/new');
    await see(page.getByLabel('Item 1 target URL')).toHaveCount(0);
    await page.getByLabel('Guest post fields').check();
    await page.getByLabel('Client name *').fill('Travel Blog Co');
    await page.getByLabel('Item 1 name').fill('Guest post');
    await page.getByLabel('Item 1 price').fill('120');
    await page.getByLabel('Item 1 target URL').fill('https://shop.example/deals');
    await page.getByLabel('Item 1 anchor text').fill('summer deals');
    await button('Save invoice').click();
    await viewedId();
    await see(page.getByText('Target URL: https://shop.example/deals')).toBeVisible();
    await see(page.getByText('Anchor: summer deals')).toBeVisible();
    expect(await setting()).toBe(1);
  });
});
