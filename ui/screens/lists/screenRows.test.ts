// The list screens read narrow rows made for them instead of the whole document
// list. Over generated accounts and a hand-made one full of edge cases, every
// screen must get what it computed before from the whole list: same rows, same
// order, same figures to the cent.
import { describe, expect, it } from 'vitest';
import { generateAccount, scaledSize } from '../../../bench/generate/account';
import { DataService } from '../../core/dataService';
import type { DocumentListRow, InvoiceDoc, InvoiceListRow } from '../../core';
import { invoiceInput, item, newAccount, setUpMigratedServer } from '../../test/dataCore';
import { clientSummaries, currencyTotals, summariesFromTotals } from '../clients/clientFigures';
import {
  chartStart,
  computeFigures,
  currencyChoices,
  monthlySeries,
  overdueInvoices,
} from '../dashboard/figures';
import { filterDocuments, NO_DOCUMENT_FILTERS } from './documentFilter';
import { filterPayments, receivedPerCurrency } from '../payments/paymentFilter';

const server = setUpMigratedServer();

const NARROW: (keyof DocumentListRow)[] = [
  'id',
  'client_id',
  'doc_type',
  'number',
  'issue_date',
  'due_date',
  'currency',
  'state',
  'client_name',
  'client_company',
  'grand_total',
  'amount_paid',
  'converted_to',
  'credit_of',
  'credited',
];

const narrow = (row: InvoiceListRow): DocumentListRow =>
  Object.fromEntries(NARROW.map((key) => [key, row[key]])) as DocumentListRow;

const TODAY = '2025-06-15';

/** Compares every screen's reading of the account, the whole list's against the narrow rows'. */
async function expectScreensAgree(repo: DataService): Promise<void> {
  const all = await repo.listInvoices();
  const old = all.map(narrow);
  const rows = await repo.listDocumentRows();
  expect(rows).toEqual(old);

  // Invoices, quotations, credit notes: rows, search and filters, and the credited invoices' numbers.
  const numbers = new Map(all.map((row) => [row.id, row.number]));
  const credited = await repo.creditedNumbers();
  for (const docType of ['invoice', 'quotation', 'credit_note'] as const) {
    const ofType = await repo.listDocumentRows({ docType });
    expect(ofType).toEqual(old.filter((row) => row.doc_type === docType));
    for (const row of ofType)
      if (row.credit_of) expect(credited.get(row.credit_of)).toBe(numbers.get(row.credit_of));
    const currency = old.find((row) => row.doc_type === docType)?.currency ?? 'USD';
    for (const filters of [
      { ...NO_DOCUMENT_FILTERS, search: ' ÉLO ' },
      { ...NO_DOCUMENT_FILTERS, search: 'inv-00', currency },
      { ...NO_DOCUMENT_FILTERS, status: 'Overdue', from: '2024-01-01', to: '2025-05-31' },
    ]) {
      expect(filterDocuments(ofType, filters, TODAY)).toEqual(
        filterDocuments(
          old.filter((row) => row.doc_type === docType),
          filters,
          TODAY,
        ),
      );
    }
  }

  // The dashboard, in every currency it offers: its chart reads only its own months' payments.
  const now = new Date(`${TODAY}T12:00:00`);
  const payments = await repo.listPayments(5000);
  const charted = await repo.listPayments(5000, chartStart(now));
  expect(charted.length).toBeLessThan(payments.length);
  expect(await repo.listPayments(6)).toEqual(payments.slice(0, 6));
  for (const currency of currencyChoices(old, 'USD')) {
    expect(computeFigures(rows, currency, TODAY)).toEqual(computeFigures(old, currency, TODAY));
    expect(monthlySeries(rows, charted, currency, now)).toEqual(
      monthlySeries(old, payments, currency, now),
    );
    expect(overdueInvoices(rows, currency, TODAY)).toEqual(overdueInvoices(old, currency, TODAY));
  }

  // The payments register: rows without the notes, same search, filters and sums.
  const register = await repo.listPaymentRows(100000);
  const everyPayment = await repo.listPayments(100000);
  expect(register).toEqual(everyPayment.map(({ user_id, note, created_at, ...shown }) => shown));
  for (const filters of [
    { search: '', method: '', from: '', to: '' },
    { search: ' ÉLO', method: 'Cash', from: '', to: '' },
    { search: 'tx-1', method: '', from: '2024-01-01', to: '2025-05-31' },
  ]) {
    expect(filterPayments(register, filters)).toEqual(
      filterPayments(everyPayment, filters).map(({ user_id, note, created_at, ...shown }) => shown),
    );
    expect(receivedPerCurrency(filterPayments(register, filters))).toEqual(
      receivedPerCurrency(filterPayments(everyPayment, filters)),
    );
  }

  // Clients read sums per client and currency; a profile only its client's documents.
  expect(summariesFromTotals(await repo.clientCurrencyTotals())).toEqual(clientSummaries(old));
  for (const client of await repo.listClients()) {
    const docs = await repo.listDocumentRows({ clientId: client.id });
    const before = old.filter((row) => row.client_id === client.id);
    expect(docs).toEqual(before);
    expect(currencyTotals(docs)).toEqual(currencyTotals(before));
  }
}

describe('narrow list rows against the whole document list', () => {
  it.each([
    [1, 0.01],
    [2, 0.02],
    [7, 0.03],
  ])('agree on the generated account of seed %i (scale %f)', async (seed, scale) => {
    const account = await generateAccount(server.sql, {
      seed,
      size: scaledSize(scale),
      email: `seed${seed}@example.com`,
    });
    await expectScreensAgree(new DataService(server.sql, account.userId));
  });

  it('agree over equal dates, mixed currencies, credit notes, refunds and non-ASCII names', async () => {
    const repo = await newAccount(server.sql);
    const made: InvoiceDoc[] = [];
    const names = ['Élodie Brun', 'ÉLODIE Roux', 'Zoë Ørsted', 'Łukasz İnce', 'Ann Lee'];
    for (let i = 0; i < 12; i++) {
      made.push(
        await repo.saveInvoice(
          invoiceInput({
            doc_type: i % 5 === 4 ? 'quotation' : 'invoice',
            // Several documents on each date: the creation time decides their order.
            issue_date: `2025-0${1 + (i % 3)}-10`,
            due_date: i % 2 ? '2025-04-01' : '',
            currency: ['EUR', 'USD', 'GBP'][i % 3],
            state: i === 7 ? 'Draft' : 'Sent',
            client_name: names[i % names.length],
            client_email: `c${i % names.length}@example.com`,
            items: [item({ unit_price: 100.05 + i, tax_rate: 7.5 })],
          }),
        ),
      );
    }
    const [a, b, c] = made;
    // Paid in full, then credited without a refund: overpaid, so it owes nothing.
    await repo.addPayment(c.id, { amount: c.grand_total, date: '2025-03-02', method: 'Cash' });
    await repo.saveInvoice({
      ...repo.inputFrom(c),
      doc_type: 'credit_note',
      credit_of: c.id,
      number: '',
      due_date: '',
      items: [item({ unit_price: 10 })],
    });
    await repo.addPayment(a.id, { amount: a.grand_total, date: '2025-02-01', method: 'Cash' });
    await repo.saveInvoice({
      ...repo.inputFrom(a),
      doc_type: 'credit_note',
      credit_of: a.id,
      number: '',
      due_date: '',
      items: [item({ name: 'Returned', unit_price: 40 })],
    });
    await repo.addRefund(a.id, { amount: 40, date: '2025-02-03', method: 'Cash' });
    await repo.addPayment(b.id, { amount: 10.01, date: '2025-03-01', method: 'Cash' });
    // Before the chart's first month: counted nowhere on the chart.
    await repo.addPayment(b.id, { amount: 5, date: '2024-06-30', method: 'Cash' });
    await repo.saveInvoice({
      ...repo.inputFrom(b),
      doc_type: 'credit_note',
      credit_of: b.id,
      number: '',
      due_date: '',
      items: [item({ unit_price: 0.33 })],
    });
    await expectScreensAgree(repo);
  });

  it('orders documents of the same date and creation time by id, the same on every read', async () => {
    const repo = await newAccount(server.sql);
    for (let i = 0; i < 6; i++) await repo.saveInvoice(invoiceInput());
    await server.sql.execute(
      "UPDATE invoices SET created_at = '2025-03-01T09:00:00.000Z' WHERE user_id = ?",
      [repo.userId],
    );
    const ids = (await repo.listDocumentRows()).map((row) => row.id);
    expect(ids).toEqual([...ids].sort().reverse());
    expect((await repo.listDocumentRows({ docType: 'invoice' })).map((row) => row.id)).toEqual(ids);
  });
});
