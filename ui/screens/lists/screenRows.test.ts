// The list screens read narrow rows made for them instead of the whole document
// list. Over generated accounts and a hand-made one full of edge cases, every
// screen must get what it computed before from the whole list: same rows, same
// order, same figures to the cent.
import { describe, expect, it } from 'vitest';
import { generateAccount, scaledSize } from '../../../bench/generate/account';
import { DataService } from '../../core/dataService';
import type { DocumentListRow, InvoiceDoc, InvoiceListRow } from '../../core';
import { invoiceInput, item, newAccount, setUpMigratedServer } from '../../test/dataCore';
import { clientEntries, clientSummaries, currencyTotals } from '../clients/clientFigures';
import {
  chartMonths,
  chartStart,
  computeFigures,
  countsFromPositions,
  currencyChoices,
  invoiceCounts,
  invoiceSumsOf,
  monthlySeries,
  monthsFromSums,
  overdueEntry,
  overdueInvoices,
  preferredCurrency,
  type MonthSum,
} from '../dashboard/figures';
import { currenciesOf, filterDocuments, NO_DOCUMENT_FILTERS } from './documentFilter';
import {
  filterPayments,
  receivedPerCurrency,
  type PaymentFilters,
} from '../payments/paymentFilter';
import { toCents } from '../../core';
import type { SqlValue } from '../../platform';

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

  await expectPagesAgree(repo, old, everyPayment);

  // Clients read sums per client and currency; a profile only its client's documents.
  // The list shows each client's count and only the currencies still owed in.
  const clients = await repo.listClients();
  const summaries = clientSummaries(old);
  expect(clientEntries(await repo.clientListRows())).toEqual(
    clients.map(({ id, name, company, email, phone }) => ({
      id,
      name,
      company,
      email,
      phone,
      invoices: summaries.get(id)?.invoices ?? 0,
      owing: (summaries.get(id)?.outstanding ?? []).filter((o) => o.amount > 0),
    })),
  );
  for (const client of clients) {
    const docs = await repo.listDocumentRows({ clientId: client.id });
    const before = old.filter((row) => row.client_id === client.id);
    expect(docs).toEqual(before);
    expect(currencyTotals(docs)).toEqual(currencyTotals(before));
  }
}

/** The toolbar settings each document list is tried with, `currency` being one it has. */
const documentFilters = (currency: string) => [
  NO_DOCUMENT_FILTERS,
  { ...NO_DOCUMENT_FILTERS, search: ' ÉLO ' },
  { ...NO_DOCUMENT_FILTERS, search: 'İnce' },
  { ...NO_DOCUMENT_FILTERS, search: 'ς' },
  { ...NO_DOCUMENT_FILTERS, search: 'inv-00', currency },
  { ...NO_DOCUMENT_FILTERS, from: TODAY, to: TODAY },
  { ...NO_DOCUMENT_FILTERS, from: '2024-01-01', to: '2025-05-31', currency },
  ...['Draft', 'Paid', 'Partially Paid', 'Unpaid', 'Overdue', 'Credited'].map((status) => ({
    ...NO_DOCUMENT_FILTERS,
    status,
  })),
  { ...NO_DOCUMENT_FILTERS, status: 'Overdue', from: '2024-01-01', search: 'a' },
];

const PAYMENT_FILTERS: PaymentFilters[] = [
  { search: '', method: '', from: '', to: '' },
  { search: ' ÉLO', method: 'Cash', from: '', to: '' },
  { search: 'İnce', method: '', from: '', to: '' },
  { search: 'tx-1', method: '', from: '2024-01-01', to: '2025-05-31' },
  { search: '', method: 'Bank Transfer', from: TODAY, to: '' },
];

/** What the chart shows of a month: its sums to the cent. */
const shownMonths = (months: MonthSum[]) =>
  months.map((m) => ({ ...m, invoiced: toCents(m.invoiced), received: toCents(m.received) }));

/**
 * The screens' pages computed by SQLite against the page's own computation
 * over the whole list: rows, order, counts and sums.
 */
async function expectPagesAgree(
  repo: DataService,
  old: DocumentListRow[],
  everyPayment: Awaited<ReturnType<DataService['listPayments']>>,
): Promise<void> {
  for (const docType of ['invoice', 'quotation', 'credit_note'] as const) {
    const ofType = old.filter((row) => row.doc_type === docType);
    expect((await repo.currencyPositions(docType)).map((p) => p.currency)).toEqual(
      currenciesOf(ofType),
    );
    for (const filters of documentFilters(ofType[0]?.currency ?? 'USD')) {
      const expected = filterDocuments(ofType, filters, TODAY);
      const query = { docType, ...filters, today: TODAY };
      const page = await repo.documentPage(query, 3);
      expect(page).toEqual({ rows: expected.slice(0, 3), count: expected.length });
      expect((await repo.documentPage(query, null)).rows).toEqual(expected);
    }
  }

  // The dashboard: currencies offered and opened on, then every figure of every currency.
  const positions = await repo.currencyPositions();
  expect(currencyChoices(positions, 'USD')).toEqual(currencyChoices(old, 'USD'));
  for (const preferred of ['USD', 'EUR', 'JPY'])
    expect(preferredCurrency(countsFromPositions(positions), preferred, 'X')).toBe(
      preferredCurrency(invoiceCounts(old), preferred, 'X'),
    );
  expect(await repo.recentInvoiceRows(6)).toEqual(
    old.filter((row) => row.doc_type === 'invoice').slice(0, 6),
  );
  const now = new Date(`${TODAY}T12:00:00`);
  const months = chartMonths(now);
  const charted = await repo.listPayments(5000, chartStart(now));
  for (const currency of currencyChoices(old, 'USD')) {
    expect(await repo.invoiceSums(currency, TODAY)).toEqual(invoiceSumsOf(old, currency, TODAY));
    const sums = await repo.monthSums(currency, months[0].key, months[11].key, 5000);
    expect(shownMonths(monthsFromSums(sums, now))).toEqual(
      shownMonths(monthlySeries(old, charted, currency, now)),
    );
    const overdue = overdueInvoices(old, currency, TODAY);
    for (const limit of [1, 8, 100000]) {
      const rows = await repo.overdueRows(currency, TODAY, limit);
      expect(rows.map((row) => overdueEntry(row, TODAY))).toEqual(overdue.slice(0, limit));
    }
  }

  // The payments register, over all payments and over only the newest few.
  const shown = (rows: typeof everyPayment) =>
    rows.map(({ user_id, note, created_at, ...rest }) => rest);
  for (const filters of PAYMENT_FILTERS) {
    for (const [limit, drawn] of [
      [100000, 500],
      [7, 500],
      [7, 2],
    ]) {
      const expected = filterPayments(everyPayment.slice(0, limit), filters);
      expect(await repo.paymentRows(filters, limit, drawn)).toEqual(
        shown(expected.slice(0, drawn)),
      );
      const sums = await repo.paymentSums(filters, limit);
      expect(sums.reduce((n, sum) => n + sum.count, 0)).toBe(expected.length);
      expect(sums.map((r) => ({ currency: r.currency, amount: r.cents / 100 }))).toEqual(
        receivedPerCurrency(expected),
      );
    }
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
    const names = [
      'Élodie Brun',
      'ÉLODIE Roux',
      'Zoë Ørsted',
      'Łukasz İnce',
      'Ann Lee',
      'ΟΔΥΣΣΕΑΣ',
    ];
    for (let i = 0; i < 12; i++) {
      made.push(
        await repo.saveInvoice(
          invoiceInput({
            doc_type: i % 5 === 4 ? 'quotation' : 'invoice',
            // Several documents on each date: the creation time decides their order.
            issue_date: `2025-0${1 + (i % 3)}-10`,
            // Due today is not overdue yet; due yesterday is.
            due_date: ['', '2025-04-01', TODAY, '2025-06-14'][i % 4],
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
    const credit = (of: InvoiceDoc, line: ReturnType<typeof item>) =>
      repo.saveInvoice({
        ...repo.inputFrom(of),
        doc_type: 'credit_note',
        credit_of: of.id,
        number: '',
        due_date: '',
        items: [line],
      });
    // Paid in full, then credited without a refund: overpaid, so it owes nothing.
    await repo.addPayment(c.id, { amount: c.grand_total, date: '2025-03-02', method: 'Cash' });
    await credit(c, item({ unit_price: 10 }));
    await repo.addPayment(a.id, { amount: a.grand_total, date: '2025-02-01', method: 'Cash' });
    await credit(a, item({ name: 'Returned', unit_price: 40 }));
    await repo.addRefund(a.id, { amount: 40, date: '2025-02-03', method: 'Cash' });
    // A second credit note on the same invoice: the sums add both.
    await credit(a, item({ name: 'Late fee waived', unit_price: 0.55 }));
    await repo.addPayment(b.id, { amount: 10.01, date: '2025-03-01', method: 'Cash' });
    // Before the chart's first month: counted nowhere on the chart.
    await repo.addPayment(b.id, { amount: 5, date: '2024-06-30', method: 'Cash' });
    await credit(b, item({ unit_price: 0.33 }));
    // More clients of one name but for its letters' case, none with invoices,
    // added in the reverse order of their ids: the order they were added settles the tie.
    for (const [id, name] of [
      ['client-4', 'ann lee'],
      ['client-3', 'ANN LEE'],
      ['client-2', 'Ann Lee'],
      ['client-1', 'Ann Lee'],
    ]) {
      await server.sql.execute(
        'INSERT INTO clients (id, user_id, name, email, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?)',
        [
          id,
          repo.userId,
          name,
          `${id}@example.com`,
          '2025-01-01T00:00:00.000Z',
          '2025-01-01T00:00:00.000Z',
        ],
      );
    }
    await expectScreensAgree(repo);
  });

  it('agree on the currencies and the register when documents and payments share a date and a time', async () => {
    const repo = await newAccount(server.sql);
    const docs: InvoiceDoc[] = [];
    for (const currency of ['EUR', 'USD', 'GBP', 'EUR', 'INR']) {
      const doc = invoiceInput({ currency, items: [item({ unit_price: 500 })] });
      docs.push(
        await repo.saveInvoice({ ...doc, doc_type: currency === 'INR' ? 'quotation' : 'invoice' }),
      );
    }
    // Same issue date: creation times order the currencies, then ids once those are equal too.
    for (const sameTime of [false, true]) {
      if (sameTime)
        await server.sql.execute(
          "UPDATE invoices SET created_at = '2025-05-02T09:00:00.000Z' WHERE user_id = ? AND currency <> 'USD'",
          [repo.userId],
        );
      const old = await repo.listDocumentRows();
      const positions = await repo.currencyPositions();
      expect(positions.map((p) => p.currency)).toEqual(currenciesOf(old));
      expect(countsFromPositions(positions)).toEqual(invoiceCounts(old));
    }
    docs.pop();
    // Twelve payments on two dates; the newest eight share a creation time, so ids order them.
    for (let i = 0; i < 12; i++) {
      await repo.addPayment(docs[i % docs.length].id, {
        amount: 10.01 + i,
        date: i < 3 ? '2025-05-01' : '2025-05-02',
        method: 'Cash',
      });
    }
    await server.sql.execute(
      "UPDATE payments SET created_at = '2025-05-02T09:00:00.000Z' WHERE user_id = ? AND date = '2025-05-02' AND amount > 14",
      [repo.userId],
    );
    const everyPayment = await repo.listPayments(100000);
    // Bounds inside the tied run, at its edge, and above the account's payments.
    for (const limit of [1, 2, 5, 9, 12, 13]) {
      const expected = everyPayment.slice(0, limit);
      const rows = await repo.paymentRows(PAYMENT_FILTERS[0], limit, 500);
      expect(rows.map((row) => row.id)).toEqual(expected.map((row) => row.id));
      const sums = await repo.paymentSums(PAYMENT_FILTERS[0], limit);
      expect(sums.map((r) => ({ currency: r.currency, amount: r.cents / 100 }))).toEqual(
        receivedPerCurrency(expected),
      );
    }
  });

  it("read each payment's currency from an index, never from its document's row", async () => {
    const repo = await newAccount(server.sql);
    const sent: [string, SqlValue[]][] = [];
    const recording = {
      ...server.sql,
      select: <T>(query: string, params: SqlValue[] = []) => {
        sent.push([query, params]);
        return server.sql.select<T>(query, params);
      },
    };
    const reading = new DataService(recording, repo.userId);
    await reading.paymentSums(PAYMENT_FILTERS[0], 100000);
    await reading.monthSums('USD', '2024-07', '2025-06', 5000);
    expect(sent).toHaveLength(2);
    for (const [query, params] of sent) {
      const plan = await server.sql.select<{ detail: string }>(
        `EXPLAIN QUERY PLAN ${query}`,
        params,
      );
      const lookups = plan.map((step) => step.detail).filter((d) => /^SEARCH i /.test(d));
      expect(lookups.length).toBeGreaterThan(0);
      for (const lookup of lookups)
        expect(lookup).toContain('USING COVERING INDEX idx_invoices_id_user_currency');
    }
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
