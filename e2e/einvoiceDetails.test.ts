// The e-invoice details as a person enters them: the business's in Settings,
// a client's in the client dialog, and a document's references and line codes
// in the editor, each behind its closed "E-invoice details" section, then
// read back from the database as they were stored.
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import type { DataService } from '../ui/core';
import { validateFile } from '../ui/output/einvoice/validator';
import {
  downloadFrom,
  openAs,
  prepareAccount,
  type PreparedAccount,
} from './checks/preparedAccount';
import { see, setUpServerAndBrowser } from './harness';

const { server, browser } = setUpServerAndBrowser();
let page: Page;
let account: PreparedAccount;
let repo: DataService;

beforeAll(async () => {
  account = await prepareAccount(server());
  repo = account.repo;
  await repo.saveSettings({ business_name: 'Studio Berlin' });
});

async function go(route: string): Promise<void> {
  await page?.context().close();
  page = await openAs(browser(), server(), account, route);
}

const section = (scope: Page | ReturnType<Page['getByRole']>) =>
  scope.getByRole('button', { name: /E-invoice details/ });

async function pickCountry(
  scope: Page | ReturnType<Page['getByRole']>,
  typed: string,
  name: string,
): Promise<void> {
  await scope.getByLabel('Country').fill(typed);
  await scope.getByRole('option', { name: new RegExp(`^${name}`) }).click();
  await see(scope.getByLabel('Country')).toHaveValue(name);
}

/** A client saved through the dialog, its e-invoice details filled by `details`. */
async function addClient(
  name: string,
  details: (dialog: ReturnType<Page['getByRole']>) => Promise<void>,
): Promise<void> {
  await go('/clients');
  await page.getByRole('button', { name: 'New client' }).click();
  const dialog = page.getByRole('dialog', { name: 'New client' });
  await dialog.getByLabel('Client name *').fill(name);
  await section(dialog).click();
  await details(dialog);
  await dialog.getByRole('button', { name: 'Save client' }).click();
  await see(page.getByRole('dialog')).toHaveCount(0);
}

describe('e-invoice details', () => {
  it('of the business are entered behind the closed section and stored in their compact form', async () => {
    await go('/settings');
    await see(page.getByLabel('IBAN')).toHaveCount(0);
    await expect(section(page).getAttribute('aria-expanded')).resolves.toBe('false');
    await section(page).click();
    await page.getByLabel('Street and number').fill('Am Markt 1');
    await page.getByLabel('Post code').fill('10115');
    await page.getByLabel('City').fill('Berlin');
    await pickCountry(page, 'germ', 'Germany');
    await page.getByLabel('VAT number').fill('de 123 456 789');
    await page.getByLabel('IBAN').fill('de89370400440532013001');
    await page.getByRole('button', { name: 'Save profile' }).click();
    await see(page.getByRole('alert')).toHaveText(
      'IBAN is not valid. Please check it for a typing error.',
    );
    await page.getByLabel('IBAN').fill('de89370400440532013000');
    await page.getByLabel('BIC').fill('deutdeff');
    await page.getByRole('button', { name: 'Save profile' }).click();
    await see(page.getByText('Settings saved')).toBeVisible();
    expect(await repo.getSettings()).toMatchObject({
      street: 'Am Markt 1',
      post_code: '10115',
      city: 'Berlin',
      country: 'DE',
      vat_id: 'DE123456789',
      iban: 'DE89370400440532013000',
      bic: 'DEUTDEFF',
    });
    // Shown again in groups of four.
    await go('/settings');
    await section(page).click();
    await see(page.getByLabel('IBAN')).toHaveValue('DE89 3704 0044 0532 0130 00');
    await see(page.getByLabel('Country')).toHaveValue('Germany');
  });

  it('of a client are entered in the client dialog, with the buyer reference', async () => {
    await addClient('Kowalski Sp. z o.o.', async (dialog) => {
      await dialog.getByLabel('City').fill('Łódź');
      await pickCountry(dialog, 'pol', 'Poland');
      await dialog.getByLabel('VAT number').fill('PL 526-000-12-46');
      await dialog.getByLabel('Buyer reference').fill('ZAM-2026-17');
    });
    const [client] = await repo.listClients();
    expect(client).toMatchObject({
      name: 'Kowalski Sp. z o.o.',
      city: 'Łódź',
      country: 'PL',
      vat_id: 'PL5260001246',
      buyer_reference: 'ZAM-2026-17',
    });
  });

  it("of a document: references from the client, a line's unit and category, all copied when saved", async () => {
    await go('/invoices/new');
    // Closed, the lines look as before.
    await see(page.getByLabel('Item 1 unit')).toHaveCount(0);
    await page.getByLabel('Client name *').fill('Kowal');
    await page.getByRole('option', { name: /Kowalski/ }).click();
    await section(page).click();
    await see(page.getByLabel('Buyer reference')).toHaveValue('ZAM-2026-17');
    await see(page.getByText(/Łódź, Poland · VAT PL5260001246/)).toBeVisible();
    await page.getByLabel('Purchase order reference').fill('PO-88');
    await page.getByLabel('Item 1 name').fill('Consulting');
    await page.getByLabel('Item 1 quantity').fill('6');
    await page.getByLabel('Item 1 price').fill('90');
    await page.getByLabel('Item 1 unit').selectOption('hour');
    await page.getByLabel('Item 1 VAT category').selectOption('AE');
    await see(page.getByLabel('Item 1 VAT exemption reason')).toHaveValue('Reverse charge');
    await page.getByRole('button', { name: 'Save invoice' }).click();
    await page.waitForURL(/#\/invoices\/[0-9a-f-]{36}$/);
    const [row] = await repo.listInvoices();
    const doc = await repo.getInvoice(row.id);
    expect(doc).toMatchObject({
      biz_street: 'Am Markt 1',
      biz_country: 'DE',
      biz_iban: 'DE89370400440532013000',
      client_city: 'Łódź',
      client_country: 'PL',
      client_vat_id: 'PL5260001246',
      buyer_reference: 'ZAM-2026-17',
      order_reference: 'PO-88',
    });
    expect(doc?.items[0]).toMatchObject({
      unit: 'hour',
      vat_category: 'AE',
      vat_exemption_reason: 'Reverse charge',
      quantity: 6,
    });
  });

  it('issue as files that pass the official rules and show every letter of the names', async () => {
    // A second client, in Greek letters, and a standard-rate invoice to it.
    await addClient('Παπαδόπουλος Α.Ε.', async (dialog) => {
      await dialog.getByLabel('Street and number').fill('Οδός Ερμού 5');
      await dialog.getByLabel('Post code').fill('10563');
      await dialog.getByLabel('City').fill('Αθήνα');
      await pickCountry(dialog, 'gree', 'Greece');
    });

    await go('/invoices/new');
    await page.getByLabel('Client name *').fill('Παπα');
    await page.getByRole('option', { name: /Παπαδόπουλος/ }).click();
    await section(page).click();
    await page.getByLabel('Item 1 name').fill('Σχεδιασμός');
    await page.getByLabel('Item 1 quantity').fill('3');
    await page.getByLabel('Item 1 price').fill('250');
    await page.getByLabel('Item 1 tax').fill('19');
    await page.getByLabel('Item 1 unit').selectOption('day');
    await page.getByLabel('Item 1 VAT category').selectOption('S');
    await page.getByRole('button', { name: 'Save invoice' }).click();
    await page.waitForURL(/#\/invoices\/[0-9a-f-]{36}$/);

    // Both invoices, the reverse-charge one to Łódź and this one, as Factur-X PDFs.
    const rows = await repo.listInvoices();
    expect(rows).toHaveLength(2);
    for (const row of rows) {
      const doc = await repo.getInvoice(row.id);
      await go(`/invoices/${row.id}`);
      // No address was typed: the view composes both from their parts.
      const paper = page.getByRole('article', { name: 'Document preview' });
      await expect.poll(() => paper.innerText()).toContain('Am Markt 1\n10115 Berlin\nGermany');
      await expect
        .poll(() => paper.innerText())
        .toContain(`${doc?.client_post_code} ${doc?.client_city}`.trim());
      const embed = page
        .getByRole('region', { name: 'E-invoice' })
        .getByLabel('Embed the e-invoice in the PDF (Factur-X)');
      await embed.check();
      await expect.poll(() => embed.isChecked()).toBe(true);
      const pdf = await downloadFrom(page, () =>
        page.getByRole('button', { name: 'Download PDF', exact: true }).click(),
      );
      execFileSync('pdfdetach', ['-save', '1', '-o', `${pdf.path}.xml`, pdf.path]);
      const verdict = await validateFile('cii', `${pdf.path}.xml`);
      expect(verdict.ok, `${doc?.client_name}: ${verdict.output}`).toBe(true);
      const text = execFileSync('pdftotext', [pdf.path, '-'], { encoding: 'utf8' });
      expect(text).toContain(doc?.client_name);
      expect(text).toContain(doc?.client_city);
      expect(text).toContain('Studio Berlin');
    }
  }, 180000);

  it('of a credit note make a credit-note file in both syntaxes that passes the official rules', async () => {
    const greek = (await repo.listInvoices()).find((r) => r.client_name.startsWith('Παπα'));
    await go(`/invoices/${greek?.id}`);
    await page.getByRole('button', { name: 'Issue credit note', exact: true }).click();
    await page.getByLabel('Item 1 quantity').fill('1');
    await page.getByRole('button', { name: 'Save credit note', exact: true }).click();
    await see(page.getByText('CREDIT NOTE', { exact: true })).toBeVisible();
    const card = page.getByRole('region', { name: 'E-invoice' });
    const download = card.getByRole('button', { name: 'Download e-invoice (XML)' });
    for (const syntax of ['cii', 'ubl'] as const) {
      await card.getByRole('combobox', { name: 'E-invoice format' }).selectOption(syntax);
      const xml = await downloadFrom(page, () => download.click());
      const text = readFileSync(xml.path, 'utf8');
      expect(text).toMatch(
        syntax === 'cii' ? /<ram:TypeCode>381<\/ram:TypeCode>/ : /<CreditNote[\s>]/,
      );
      expect(text).toMatch(/>297\.50</);
      const verdict = await validateFile(syntax, xml.path);
      expect(verdict.ok, verdict.output).toBe(true);
    }
  }, 120000);
});
