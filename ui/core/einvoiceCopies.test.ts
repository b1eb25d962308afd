// A document keeps its own copy of the seller's and buyer's e-invoice
// details, taken when it is saved, and every way of making a document from
// another carries them along with the lines' units and VAT categories.
import { describe, expect, it } from 'vitest';
import type { DataService } from './dataService';
import { businessFields, clientParts } from './settingsClients';
import type { InvoiceDoc } from './types';
import {
  invoiceInput,
  item,
  newAccount,
  SELLER_DE as SELLER,
  setUpMigratedServer,
} from '../test/dataCore';

const server = setUpMigratedServer();

const BUYER = {
  street: 'ul. Piotrkowska 1',
  post_code: '90-001',
  city: 'Łódź',
  country: 'PL',
  vat_id: 'PL5260001246',
  electronic_address: 'faktury@klient.pl',
  buyer_reference: 'LEIT-1',
};
const SELLER_COPY = {
  biz_street: 'Am Markt 1',
  biz_post_code: '10115',
  biz_city: 'Berlin',
  biz_country: 'DE',
  biz_vat_id: 'DE123456789',
  biz_electronic_address: 'billing@studio.de',
  biz_iban: 'DE89370400440532013000',
  biz_bic: 'DEUTDEFF',
  biz_account_name: 'Studio GmbH',
};
const BUYER_COPY = {
  client_street: 'ul. Piotrkowska 1',
  client_post_code: '90-001',
  client_city: 'Łódź',
  client_country: 'PL',
  client_vat_id: 'PL5260001246',
  client_electronic_address: 'faktury@klient.pl',
};
const LINES = [
  item({
    name: 'Design',
    unit: 'hour',
    quantity: 10,
    unit_price: 80,
    vat_category: 'AE',
    vat_exemption_reason: 'Reverse charge',
  }),
  item({
    name: 'Hosting',
    unit: 'month',
    unit_price: 20,
    tax_rate: 19,
    vat_category: 'S',
    vat_exemption_reason: 'dropped',
  }),
];
const LINE_CODES = [
  { unit: 'hour', vat_category: 'AE', vat_exemption_reason: 'Reverse charge' },
  { unit: 'month', vat_category: 'S', vat_exemption_reason: '' },
];

/** An account whose settings and one client hold every detail, and a document made as the editor makes one. */
async function accountWithDocument(docType: 'invoice' | 'quotation' = 'invoice') {
  const repo = await newAccount(server.sql);
  const settings = await repo.saveSettings({ business_name: 'Studio', ...SELLER });
  const client = await repo.saveClient({ name: 'Jan Nowak', email: 'jan@klient.pl', ...BUYER });
  const doc = await repo.saveInvoice(
    invoiceInput({
      doc_type: docType,
      client_id: client.id,
      client_name: client.name,
      client_email: client.email,
      ...businessFields(settings),
      ...clientParts(client),
      buyer_reference: client.buyer_reference,
      order_reference: 'PO-77',
      items: LINES,
    }),
  );
  return { repo, client, doc };
}

function expectCarried(doc: InvoiceDoc, buyerReference = 'LEIT-1') {
  expect(doc).toMatchObject({
    ...SELLER_COPY,
    ...BUYER_COPY,
    buyer_reference: buyerReference,
    order_reference: 'PO-77',
  });
  expect(doc.items).toMatchObject(LINE_CODES);
}

async function changeEverything(repo: DataService, clientId: string) {
  await repo.saveSettings({
    street: 'Neuer Weg 9',
    city: 'Hamburg',
    iban: 'GB82 WEST 1234 5698 7654 32',
    vat_id: 'DE999999999',
  });
  await repo.saveClient({
    id: clientId,
    name: 'Jan Nowak',
    email: 'jan@klient.pl',
    city: 'Warszawa',
    vat_id: 'PL1111111111',
    buyer_reference: 'LEIT-2',
  });
}

describe('a saved document', () => {
  it('keeps its copy when the settings and the client change later, also when saved again', async () => {
    const { repo, client, doc } = await accountWithDocument();
    expectCarried(doc);
    await changeEverything(repo, client.id);
    expectCarried((await repo.getInvoice(doc.id)) as InvoiceDoc);
    const again = await repo.saveInvoice(
      { ...repo.inputFrom((await repo.getInvoice(doc.id)) as InvoiceDoc), notes: 'Edited' },
      doc.id,
    );
    expectCarried(again);
    // Saving the older copy leaves the client's own newer details alone.
    expect(await repo.getClient(client.id)).toMatchObject({
      city: 'Warszawa',
      vat_id: 'PL1111111111',
      buyer_reference: 'LEIT-2',
      street: '',
    });
  });

  it('made for a new client gives that client its details and reference', async () => {
    const repo = await newAccount(server.sql);
    const doc = await repo.saveInvoice(
      invoiceInput({ client_name: 'Eva Gold', ...BUYER_COPY, buyer_reference: 'REF-9' }),
    );
    expect(await repo.getClient(doc.client_id as string)).toMatchObject({
      ...BUYER,
      buyer_reference: 'REF-9',
    });
  });
});

describe('documents made from documents carry the details', () => {
  it('a duplicate', async () => {
    const { repo, doc } = await accountWithDocument();
    expectCarried(await repo.duplicateInvoice(doc.id));
  });

  it('an invoice converted from a quotation', async () => {
    const { repo, doc } = await accountWithDocument('quotation');
    expectCarried(await repo.convertQuotation(doc.id));
  });

  it('a credit note', async () => {
    const { repo, doc } = await accountWithDocument();
    const note = await repo.saveInvoice({
      ...repo.inputFrom(doc),
      doc_type: 'credit_note',
      credit_of: doc.id,
      number: '',
    });
    expectCarried(note);
  });

  it("a schedule's template and the invoices it makes, with the client's and business's details of the day", async () => {
    const { repo, client, doc } = await accountWithDocument();
    const schedule = await repo.scheduleFromInvoice(doc.id, {
      frequency: 'month',
      interval_count: 1,
      next_issue_date: '2027-01-31',
      end_kind: 'never',
      made_state: 'Sent',
      due_days: 14,
    });
    expect(schedule).toMatchObject({
      ...BUYER_COPY,
      buyer_reference: 'LEIT-1',
      order_reference: 'PO-77',
    });
    expect(await repo.getScheduleItems(schedule.id)).toMatchObject(LINE_CODES);
    await changeEverything(repo, client.id);
    const run = await repo.makeDueInvoices('2027-02-01');
    const made = (await repo.getInvoice(run.made[0].invoice_id)) as InvoiceDoc;
    expect(made).toMatchObject({
      biz_street: 'Neuer Weg 9',
      biz_city: 'Hamburg',
      biz_iban: 'GB82WEST12345698765432',
      biz_country: 'DE',
      client_city: 'Warszawa',
      client_vat_id: 'PL1111111111',
      client_street: '',
      buyer_reference: 'LEIT-1',
      order_reference: 'PO-77',
    });
    expect(made.items).toMatchObject(LINE_CODES);
  });
});
