// The client book as a person uses it: the list with its per-currency
// outstanding lines and search, the profile's totals and history, and the
// add, edit and delete flows. The account and its documents are prepared
// through the data services, so only the screens are clicked.
import { beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import type { ClientRow, DataService, DocumentInput } from '../ui/core';
import { openAs, prepareAccount } from './checks/preparedAccount';
import { currentRoute, see, selectRows, setUpServerAndBrowser } from './harness';

const { server, browser } = setUpServerAndBrowser();
let page: Page;
let repo: DataService;

function invoiceFor(
  client: ClientRow,
  over: Partial<DocumentInput> & { total: number },
): DocumentInput {
  const { total, ...rest } = over;
  return {
    doc_type: 'invoice',
    issue_date: '2026-01-10',
    due_date: '',
    currency: 'USD',
    state: 'Sent',
    client_id: client.id,
    client_name: client.name,
    client_company: client.company,
    client_email: client.email,
    client_phone: client.phone,
    client_address: client.address,
    items: [
      {
        name: 'Work',
        quantity: 1,
        unit_price: total,
        discount: 0,
        discount_type: 'percent',
        tax_rate: 0,
      },
    ],
    ...rest,
  };
}

let acme: ClientRow;
let bolt: ClientRow;

beforeAll(async () => {
  const prepared = await prepareAccount(server());
  repo = prepared.repo;

  acme = await repo.saveClient({
    name: 'Acme Studio',
    company: 'Acme Ltd',
    email: 'ops@acme.example',
    phone: '+92 300 1234567',
    address: '1 Main St\nLahore',
  });
  bolt = await repo.saveClient({ name: 'bolt works', email: 'hi@bolt.example' });
  await repo.saveClient({ name: 'Cedar Lane' });
  // Acme, oldest first: two USD invoices (one part paid), a newer EUR one, a draft and a quotation.
  const usd1 = await repo.saveInvoice(invoiceFor(acme, { total: 100, issue_date: '2026-01-05' }));
  const usd2 = await repo.saveInvoice(invoiceFor(acme, { total: 200, issue_date: '2026-01-06' }));
  await repo.addPayment(usd2.id, { amount: 50, date: '2026-01-07', method: 'Cash' });
  await repo.saveInvoice(
    invoiceFor(acme, { total: 80, currency: 'EUR', issue_date: '2026-01-08' }),
  );
  await repo.saveInvoice(
    invoiceFor(acme, { total: 999, state: 'Draft', issue_date: '2026-01-09' }),
  );
  await repo.saveInvoice(
    invoiceFor(acme, { total: 500, doc_type: 'quotation', issue_date: '2026-01-10' }),
  );
  expect(usd1.number).toBe('INV-0001');
  // Bolt has paid everything, once even more than asked.
  const paid = await repo.saveInvoice(invoiceFor(bolt, { total: 40, currency: 'GBP' }));
  await repo.addPayment(paid.id, {
    amount: 45,
    date: '2026-01-11',
    method: 'Other',
    is_adjustment: 1,
    note: 'tip for rush',
  });

  page = await openAs(browser(), server(), prepared, '/clients');
});

/** Opens `route` on a fresh screen, even when it is already shown (screen state starts over). */
async function go(route: string): Promise<void> {
  await page.goto(`${server().origin}/#/no-such-page`);
  await see(page.getByRole('heading', { name: 'Page not found' })).toBeVisible();
  await page.goto(`${server().origin}/#${route}`);
}

function shownNames(): Promise<string[]> {
  return page.getByTestId('client-row').locator('.cell-strong').allTextContents();
}

function rowOf(name: string) {
  return page.getByTestId('client-row').filter({ hasText: name });
}

function toast(text: string) {
  return page.locator('.toast', { hasText: text });
}

describe('client list', () => {
  it('shows invoice counts and what each client still owes, per currency', async () => {
    await go('/clients');
    // Sorted by name without regard to case.
    await expect.poll(shownNames).toEqual(['Acme Studio', 'bolt works', 'Cedar Lane']);
    const cells = (name: string) => rowOf(name).locator('td');
    // [client, invoices column, outstanding lines]: the draft counts, the quotation does not;
    // the currency of the newest issued invoice comes first; paid-up shows a dash.
    const expected: [string, string, string[]][] = [
      ['Acme Studio', '4', ['€80.00', '$250.00']],
      ['bolt works', '1', []],
      ['Cedar Lane', '0', []],
    ];
    for (const [name, count, lines] of expected) {
      expect(await cells(name).nth(2).textContent()).toBe(count);
      expect(await rowOf(name).locator('.owing').allTextContents()).toEqual(lines);
      if (lines.length === 0)
        expect(await rowOf(name).getByTestId('client-outstanding').textContent()).toBe('—');
    }
  });

  it('searches name, company, e-mail and phone; says when nothing matches', async () => {
    await go('/clients');
    const search = page.getByLabel('Search clients');
    const cases: [string, string[]][] = [
      ['1234567', ['Acme Studio']],
      ['  ACME LTD ', ['Acme Studio']],
      ['bolt.example', ['bolt works']],
      ['', ['Acme Studio', 'bolt works', 'Cedar Lane']],
    ];
    for (const [term, names] of cases) {
      await search.fill(term);
      await expect.poll(shownNames).toEqual(names);
    }
    await search.fill('nobody here');
    await see(page.getByRole('heading', { name: 'No clients match' })).toBeVisible();
  });

  it('row actions act without opening the row', async () => {
    await go('/clients');
    await rowOf('Cedar Lane').getByRole('button', { name: 'New invoice' }).click();
    await expect.poll(() => currentRoute(page)).toMatch(/^\/invoices\/new\?client=[0-9a-f-]{36}$/);
    await go('/clients');
    await rowOf('Cedar Lane').getByRole('button', { name: 'Edit' }).click();
    await see(page.getByRole('dialog', { name: 'Edit client' })).toBeVisible();
    expect(await currentRoute(page)).toBe('/clients');
    await page.keyboard.press('Escape');
    await see(page.getByRole('dialog')).toHaveCount(0);
  });
});

describe('client form', () => {
  it('keeps a refused client open with its message, then adds and edits', async () => {
    await go('/clients');
    await page.getByRole('button', { name: 'New client' }).click();
    const dialog = page.getByRole('dialog', { name: 'New client' });
    await dialog.getByLabel('Client name *').fill(' D ');
    await dialog.getByLabel('Phone / WhatsApp').fill('0300 5550000');
    await dialog.getByLabel('Phone / WhatsApp').press('Enter');
    await see(dialog.getByRole('alert')).toHaveText('Client name is required.');
    await see(dialog.getByLabel('Phone / WhatsApp')).toHaveValue('0300 5550000');

    await dialog.getByLabel('Client name *').fill('Delta Foods');
    await dialog.getByLabel('Email').fill('not-an-address');
    await dialog.getByRole('button', { name: 'Save client' }).click();
    await see(dialog.getByRole('alert')).toHaveText('Client email is not valid.');
    await dialog.getByLabel('Email').fill('buy@delta.example');
    await dialog.getByRole('button', { name: 'Save client' }).click();
    await see(toast('Client added')).toBeVisible();
    await see(page.getByRole('dialog')).toHaveCount(0);
    await see(rowOf('Delta Foods')).toHaveCount(1);

    await rowOf('Delta Foods').getByRole('button', { name: 'Edit' }).click();
    const edit = page.getByRole('dialog', { name: 'Edit client' });
    await see(edit.getByLabel('Email')).toHaveValue('buy@delta.example');
    await edit.getByLabel('Company').fill('Delta Group');
    await edit.getByRole('button', { name: 'Save client' }).click();
    await see(toast('Client updated')).toBeVisible();
    await see(rowOf('Delta Foods').locator('.cell-sub').first()).toHaveText('Delta Group');
    const stored = await selectRows<{ company: string; phone: string }>(
      page,
      'SELECT company, phone FROM clients WHERE name = ?',
      ['Delta Foods'],
    );
    expect(stored).toEqual([{ company: 'Delta Group', phone: '0300 5550000' }]);
  });
});

describe('client profile', () => {
  async function statLines(label: string): Promise<string[]> {
    return page.getByRole('group', { name: label }).locator('.stat-value').allTextContents();
  }

  it('shows per-currency totals of issued invoices and the whole history', async () => {
    await go('/clients');
    await rowOf('Acme Studio').click();
    await expect.poll(() => currentRoute(page)).toBe(`/clients/${acme.id}`);
    await see(page.getByRole('heading', { name: 'Acme Studio', level: 1 })).toBeVisible();
    await see(page.getByText('1 Main St')).toBeVisible();
    expect(await statLines('Total invoiced')).toEqual(['€80.00', '$300.00']);
    expect(await statLines('Total payments')).toEqual(['€0.00', '$50.00']);
    expect(await statLines('Outstanding balance')).toEqual(['€80.00', '$250.00']);
    // The figures are the dashboard's size.
    const sizes = await page
      .locator('.client-stats .stat-value')
      .evaluateAll((els) => els.map((el) => getComputedStyle(el).fontSize));
    expect(new Set(sizes)).toEqual(new Set(['22px']));

    const history = page.getByRole('region', { name: 'Invoice history' });
    await see(history.locator('.history-count')).toHaveText('5');
    const rows = history.getByTestId('history-row');
    await see(rows).toHaveCount(5);
    // Newest first: quotation, draft, EUR, USD part paid, USD unpaid.
    expect(await rows.locator('.badge').allTextContents()).toEqual([
      'Quotation',
      'Draft',
      'Unpaid',
      'Partially Paid',
      'Unpaid',
    ]);
    expect(await rows.first().locator('td').nth(4).textContent()).toBe('—');
    expect(await rows.nth(3).locator('td').nth(4).textContent()).toBe('$150.00');

    await rows.nth(4).click();
    await expect.poll(() => currentRoute(page)).toMatch(/^\/invoices\/[0-9a-f-]{36}$/);
  });

  it('shows a zero outstanding line for a client who paid everything, and a negative balance when overpaid', async () => {
    await go(`/clients/${bolt.id}`);
    await see(page.getByRole('heading', { name: 'bolt works', level: 1 })).toBeVisible();
    expect(await statLines('Outstanding balance')).toEqual(['£0.00']);
    expect(await statLines('Total payments')).toEqual(['£45.00']);
    await see(page.getByTestId('history-row').locator('td').nth(4)).toHaveText('-£5.00');
  });

  it('shows dashes and an empty history for a client without invoices', async () => {
    await go('/clients');
    await rowOf('Cedar Lane').click();
    await see(page.getByRole('heading', { name: 'No invoices for this client yet' })).toBeVisible();
    expect(await statLines('Total invoiced')).toEqual(['—']);
  });

  it('deletes the client, returns to the list and keeps its invoices', async () => {
    await go(`/clients/${acme.id}`);
    await page.getByRole('button', { name: 'Delete client' }).click();
    const dialog = page.getByRole('dialog', { name: 'Delete Acme Studio?' });
    await see(
      dialog.getByText("Existing invoices keep the client's details and are not deleted."),
    ).toBeVisible();
    await dialog.getByRole('button', { name: 'Delete' }).click();
    await see(toast('Client deleted')).toBeVisible();
    await expect.poll(() => currentRoute(page)).toBe('/clients');
    await see(rowOf('Acme Studio')).toHaveCount(0);
    const docs = await selectRows<{ client_id: string | null; client_name: string }>(
      page,
      "SELECT client_id, client_name FROM invoices WHERE client_name = 'Acme Studio'",
    );
    expect(docs).toHaveLength(5);
    expect(docs.every((d) => d.client_id === null)).toBe(true);

    await go(`/clients/${acme.id}`);
    await see(page.getByRole('heading', { name: 'Client not found' })).toBeVisible();
    await page.getByRole('link', { name: 'Back to clients' }).click();
    await expect.poll(() => currentRoute(page)).toBe('/clients');
  });
});
