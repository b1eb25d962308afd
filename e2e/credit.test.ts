// Credit notes, payment reminders and client statements as a person clicks
// them, one flow each, over accounts prepared through the data services.
import { execFileSync } from 'node:child_process';
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { addDays, formatDate, todayIso } from '../ui/core';
import { currentRoute, see, setUpServerAndBrowser } from './harness';
import {
  documentInput,
  downloadFrom,
  openAs,
  prepareAccount,
  readCsvWithPython,
  type PreparedAccount,
} from './checks/preparedAccount';

const { server, browser } = setUpServerAndBrowser();

const today = todayIso();

/** An issued invoice of `total`, due ten days ago, for a client with an e-mail and a phone. */
async function overdueInvoice(account: PreparedAccount, total: number) {
  return account.repo.saveInvoice(
    documentInput({
      total,
      issue_date: addDays(today, -40),
      due_date: addDays(today, -10),
      client_name: 'Acme Robotics',
      client_email: 'ap@acme.example',
      client_phone: '+1 555 0100',
      biz_name: 'Northwind Studio',
    }),
  );
}

function helpers(page: Page) {
  const button = (name: string) => page.getByRole('button', { name, exact: true });
  const side = (name: string) => page.getByRole('region', { name });
  const toast = (text: string) => page.locator('.toast', { hasText: text });
  return { button, side, toast };
}

describe('credit notes', () => {
  it('credits an invoice in part, then in full, and pays back what was paid beyond the lowered balance', async () => {
    const account = await prepareAccount(server());
    const invoice = await overdueInvoice(account, 1000);
    await account.repo.addPayment(invoice.id, { amount: 700, date: today, method: 'Cash' });
    const page = await openAs(browser(), server(), account, `/invoices/${invoice.id}`);
    const { button, side, toast } = helpers(page);

    await button('Issue credit note').click();
    await see(page.getByRole('heading', { name: 'Credit note for INV-0001' })).toBeVisible();
    await see(page.getByTestId('summary-credit-left')).toHaveText('$1,000.00');
    await see(page.getByLabel('Credit note number')).toHaveValue('CN-0001');
    await see(button('Save draft')).toHaveCount(0);
    // Over the limit the save is refused with the reason.
    await page.getByLabel('Item 1 price').fill('1000.01');
    await button('Save credit note').click();
    await see(page.getByRole('alert')).toHaveText(
      'The credit note (1000.01) cannot exceed what is left to credit on INV-0001 (1000.00).',
    );
    await page.getByLabel('Item 1 price').fill('400');
    await button('Save credit note').click();
    await see(toast('CN-0001 saved')).toBeVisible();
    await see(page.getByText('CREDIT NOTE', { exact: true })).toBeVisible();
    await see(page.getByText('Credits invoice', { exact: true })).toBeVisible();
    await see(page.getByTestId('paper-due')).toHaveText('$400.00');

    await button('Open invoice INV-0001').click();
    await expect.poll(() => currentRoute(page)).toBe(`/invoices/${invoice.id}`);
    // 700 paid against the 600 left: 100 is owed back, shown as such and not as a negative balance.
    await see(page.getByTestId('side-credited')).toHaveText('$400.00');
    await see(page.getByTestId('side-refund')).toHaveText('$100.00');
    await see(page.getByTestId('paper-balance')).toHaveText('$100.00');
    await see(side('Payment status').locator('.badge')).toHaveText('Paid');
    await see(page.getByTestId('credit-note-row')).toHaveCount(1);

    // The rest in full: everything credited, so all 700 paid is owed back.
    await button('Issue credit note').click();
    await see(page.getByTestId('summary-credit-left')).toHaveText('$600.00');
    await page.getByLabel('Item 1 price').fill('600');
    await button('Save credit note').click();
    await see(toast('CN-0002 saved')).toBeVisible();
    await button('Open invoice INV-0001').click();
    await see(side('Payment status').locator('.badge')).toHaveText('Credited');
    await see(page.getByTestId('side-refund')).toHaveText('$700.00');
    await see(button('Issue credit note')).toBeDisabled();

    await button('Record refund').click();
    await page.getByRole('dialog').getByRole('button', { name: 'Record refund' }).click();
    await see(toast('Refund of $700.00 recorded')).toBeVisible();
    await see(page.getByTestId('side-remaining')).toHaveText('$0.00');
    await see(page.getByTestId('payment-row').filter({ hasText: 'Refund' })).toHaveCount(1);

    // The invoice cannot go while its credit notes exist.
    await button('Delete invoice').click();
    await page.getByRole('dialog').getByRole('button', { name: 'Delete' }).click();
    await see(
      toast(
        'INV-0001 cannot be deleted: it has the credit notes CN-0001, CN-0002. Delete them first.',
      ),
    ).toBeVisible();

    await page.goto(`${server().origin}/#/credit-notes`);
    await see(page.getByTestId('doc-row')).toHaveCount(2);
    await see(page.getByTestId('doc-row').first().locator('td').nth(3)).toHaveText('INV-0001');
    const file = await downloadFrom(page, () => button('Export CSV').click());
    expect(file.name).toBe(`credit-notes-${today}.csv`);
    expect((await readCsvWithPython(file.path)).rows).toEqual([
      ['Number', 'Credits', 'Client', 'Company', 'Date', 'Currency', 'Credited'],
      ['CN-0002', 'INV-0001', 'Acme Robotics', '', today, 'USD', '600'],
      ['CN-0001', 'INV-0001', 'Acme Robotics', '', today, 'USD', '400'],
    ]);
    // One long flow on two shared cores: more room than the default minute.
  }, 150_000);
});

describe('payment reminders', () => {
  it('lists the overdue invoice on the dashboard and sends the second reminder after the first', async () => {
    const account = await prepareAccount(server());
    const invoice = await overdueInvoice(account, 250);
    await account.repo.recordReminder(invoice.id, 'first', 'email');
    await account.repo.saveSettings({
      reminder_second:
        'Hi {client_name}, {number} is {days_overdue} days late: {amount_due}. {oops}',
    });
    const page = await openAs(browser(), server(), account, '/');
    const { button, toast } = helpers(page);
    await page.evaluate(() => {
      (window as unknown as { opened: string[] }).opened = [];
      window.open = (url?: string | URL) => {
        (window as unknown as { opened: string[] }).opened.push(String(url));
        return null;
      };
    });

    const overdue = page.getByTestId('overdue-row');
    await see(overdue).toHaveCount(1);
    await see(overdue.locator('.badge')).toHaveText('10 days');
    await overdue.click();

    await see(page.getByTestId('reminder-row')).toHaveCount(1);
    await button('Send reminder').click();
    const dialog = page.getByRole('dialog');
    await see(dialog.getByLabel('Template')).toHaveValue('second');
    await see(dialog.getByLabel('Reminder message')).toHaveValue(
      'Hi Acme Robotics, INV-0001 is 10 days late: $250.00. {oops}',
    );
    await dialog.getByRole('button', { name: 'Send on WhatsApp' }).click();
    await see(toast('Second reminder prepared')).toBeVisible();
    const opened = await page.evaluate(() => (window as unknown as { opened: string[] }).opened);
    expect(opened).toHaveLength(1);
    expect(decodeURIComponent(opened[0])).toContain(
      '15550100?text=Hi Acme Robotics, INV-0001 is 10 days late',
    );
    await see(page.getByTestId('reminder-row')).toHaveCount(2);
    await see(page.getByTestId('reminder-row').nth(1)).toHaveText(
      `Second reminderWhatsApp · ${formatDate(today)}`,
    );

    // The settings warn of the placeholder they will not fill.
    await page.goto(`${server().origin}/#/settings?tab=invoice`);
    await see(
      page.getByText('Unknown placeholder {oops}: shown as typed in the message.'),
    ).toBeVisible();
  });
});

describe('client statements', () => {
  it('saves a statement PDF for this year whose closing balance is what the client owes', async () => {
    const account = await prepareAccount(server());
    const client = await account.repo.saveClient({
      name: 'Acme Robotics',
      email: 'ap@acme.example',
    });
    const year = today.slice(0, 4);
    const first = await account.repo.saveInvoice(
      documentInput({
        total: 500,
        client_id: client.id,
        client_name: 'Acme Robotics',
        client_email: 'ap@acme.example',
        issue_date: `${Number(year) - 1}-12-01`,
      }),
    );
    await account.repo.addPayment(first.id, { amount: 200, date: `${year}-01-01`, method: 'Cash' });
    const second = await account.repo.saveInvoice(
      documentInput({
        total: 300,
        client_id: client.id,
        client_name: 'Acme Robotics',
        client_email: 'ap@acme.example',
        issue_date: `${year}-01-01`,
      }),
    );
    await account.repo.saveInvoice({
      ...account.repo.inputFrom(second),
      doc_type: 'credit_note',
      credit_of: second.id,
      number: '',
      due_date: '',
      items: [{ name: 'Returned', quantity: 1, unit_price: 50 }],
    });
    const page = await openAs(browser(), server(), account, `/clients/${client.id}`);
    const { button } = helpers(page);

    await button('Statement').click();
    const dialog = page.getByRole('dialog');
    await see(dialog.getByLabel('From')).toHaveValue(`${year}-01-01`);
    await see(dialog.getByLabel('To')).toHaveValue(today);
    const file = await downloadFrom(page, () =>
      dialog.getByRole('button', { name: 'Download PDF' }).click(),
    );
    expect(file.name).toBe(`Statement-Acme-Robotics-${year}-01-01-${today}.pdf`);
    execFileSync('qpdf', ['--check', file.path]);
    const text = execFileSync('pdftotext', ['-layout', file.path, '-'], {
      encoding: 'utf8',
    }).replace(/\s+/g, ' ');
    expect(text).toMatch(/Opening balance \$500\.00/);
    expect(text).toMatch(/Closing balance \$550\.00/);
    expect(text).toMatch(/Page 1 of 1/);
  });
});
