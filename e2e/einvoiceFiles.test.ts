// The e-invoice of an issued invoice as a person downloads it: refused with
// what is missing, then saved as UBL and embedded in a Factur-X PDF, both
// choices remembered in the settings.
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { see, selectRows, setUpServerAndBrowser } from './harness';
import { documentInput, downloadFrom, openAs, prepareAccount } from './checks/preparedAccount';

const live = setUpServerAndBrowser();

describe('e-invoice downloads', () => {
  it('lists what is missing, then saves the UBL file and a Factur-X PDF', async () => {
    const account = await prepareAccount(live.server());
    const invoice = await account.repo.saveInvoice(
      documentInput({
        total: 1000,
        currency: 'EUR',
        due_date: '2025-02-14',
        client_name: 'Atelier Łódź',
        biz_name: 'Nordlicht Design',
        items: [
          {
            name: 'Design',
            quantity: 10,
            unit_price: 100,
            discount: 0,
            discount_type: 'percent',
            tax_rate: 19,
          },
        ],
      }),
    );
    // The structured seller details, without the client's country yet.
    await account.sql.execute(
      "UPDATE invoices SET biz_country = 'DE', biz_vat_id = 'DE123456789', biz_city = 'Berlin' WHERE id = ?",
      [invoice.id],
    );
    const page = await openAs(live.browser(), live.server(), account, `/invoices/${invoice.id}`);
    const card = page.getByRole('region', { name: 'E-invoice' });
    const download = card.getByRole('button', { name: 'Download e-invoice (XML)' });

    let downloads = 0;
    page.on('download', () => (downloads += 1));
    await download.click();
    const dialog = page.getByRole('dialog', { name: 'The e-invoice needs more details' });
    await see(dialog.getByText("Add the client's country.")).toBeVisible();
    await dialog.getByRole('button', { name: 'OK' }).click();
    await see(dialog).toHaveCount(0);
    expect(downloads).toBe(0);

    await account.sql.execute("UPDATE invoices SET client_country = 'PL' WHERE id = ?", [
      invoice.id,
    ]);
    await card.getByRole('combobox', { name: 'E-invoice format' }).selectOption('ubl');
    await expect
      .poll(
        async () =>
          (await selectRows<{ s: string }>(page, 'SELECT einvoice_syntax AS s FROM settings'))[0]
            ?.s,
      )
      .toBe('ubl');
    const xml = await downloadFrom(page, () => download.click());
    expect(xml.name).toBe('INV-0001-Atelier-d-ubl.xml');
    const text = readFileSync(xml.path, 'utf8');
    expect(text).toContain('<cbc:IdentificationCode>PL</cbc:IdentificationCode>');
    expect(text).toContain('<cbc:PayableAmount currencyID="EUR">1190.00</cbc:PayableAmount>');

    await card.getByLabel('Embed the e-invoice in the PDF (Factur-X)').check();
    await expect
      .poll(
        async () =>
          (await selectRows<{ e: number }>(page, 'SELECT einvoice_in_pdf AS e FROM settings'))[0]
            ?.e,
      )
      .toBe(1);
    const pdf = await downloadFrom(page, () =>
      page.getByRole('button', { name: 'Download PDF', exact: true }).click(),
    );
    expect(execFileSync('pdfdetach', ['-list', pdf.path], { encoding: 'utf8' })).toContain(
      'factur-x.xml',
    );
    execFileSync('pdfdetach', ['-save', '1', '-o', `${pdf.path}.xml`, pdf.path]);
    expect(readFileSync(`${pdf.path}.xml`, 'utf8')).toContain(
      '<ram:GrandTotalAmount>1190.00</ram:GrandTotalAmount>',
    );

    // Remembered: a fresh visit shows both choices as left.
    await page.reload();
    await expect
      .poll(() => card.getByLabel('Embed the e-invoice in the PDF (Factur-X)').isChecked())
      .toBe(true);
    await see(card.getByRole('combobox', { name: 'E-invoice format' })).toHaveValue('ubl');
  });

  it('offers no e-invoice on a quotation', async () => {
    const account = await prepareAccount(live.server());
    const quote = await account.repo.saveInvoice(
      documentInput({ total: 50, doc_type: 'quotation' }),
    );
    const page = await openAs(live.browser(), live.server(), account, `/invoices/${quote.id}`);
    await see(page.getByRole('button', { name: 'Download PDF', exact: true })).toBeVisible();
    await see(page.getByRole('region', { name: 'E-invoice' })).toHaveCount(0);
  });
});
