import { describe, expect, it } from 'vitest';
import type { InvoiceListRow, PaymentRegisterRow } from '../../core';
import {
  chartTop,
  compactNumber,
  computeFigures,
  currencyChoices,
  greeting,
  monthlySeries,
  overdueInvoices,
  preferredCurrency,
  invoiceCounts,
} from './figures';

function row(fields: Partial<InvoiceListRow>): InvoiceListRow {
  return {
    doc_type: 'invoice',
    state: 'Sent',
    currency: 'USD',
    issue_date: '2025-06-10',
    due_date: '',
    grand_total: 0,
    amount_paid: 0,
    converted_to: null,
    ...fields,
  } as InvoiceListRow;
}

function payment(fields: Partial<PaymentRegisterRow>): PaymentRegisterRow {
  return { currency: 'USD', date: '2025-06-10', amount: 0, ...fields } as PaymentRegisterRow;
}

describe('chart scale', () => {
  it.each([
    [0, 100],
    [0.5, 1],
    [1, 1],
    [150, 200],
    [3200, 4000],
    [5000, 6000],
    [8001, 10000],
    [10000, 10000],
  ])('a largest month of %d gives the top %d', (peak, top) => {
    expect(chartTop(peak)).toBe(top);
  });

  it.each([
    [0, '0'],
    [150, '150'],
    [999, '999'],
    [1000, '1K'],
    [1500, '1.5K'],
    [12000, '12K'],
    [12400, '12K'],
    [150000, '150K'],
    [999_960, '1M'],
    [2_500_000, '2.5M'],
    [4e9, '4B'],
    [6e12, '6T'],
  ])('labels %d as %s', (value, text) => {
    expect(compactNumber(value)).toBe(text);
  });
});

describe('figures', () => {
  const today = '2025-06-15';

  it('counts issued invoices of the shown currency, an overpaid one at its grand total', () => {
    const rows = [
      row({ grand_total: 100, amount_paid: 130 }), // overpaid: paid 100, nothing open
      row({ grand_total: 200, amount_paid: 50, due_date: '2025-06-01' }), // overdue 150
      row({ grand_total: 300, due_date: '2025-06-15' }), // due today: pending
      row({ grand_total: 999, state: 'Draft' }),
      row({ grand_total: 999, doc_type: 'quotation' }),
      row({ grand_total: 999, currency: 'EUR' }),
    ];
    expect(computeFigures(rows, 'USD', today)).toEqual({
      count: 3,
      total: 600,
      paid: 150,
      pending: 300,
      overdue: 150,
      overdueCount: 1,
      collected: 25,
    });
  });

  it.each([
    [1, 8, 13], // 12.5 % rounds up
    [23, 40, 58], // 57.5 %: a float quotient lands just under the half
    [0.29, 2, 15], // 14.5 %
    [1, 3, 33],
    [0, 0, 0],
  ])('collects %d of %d as %d %%', (paid, total, percent) => {
    const rows = total ? [row({ grand_total: total, amount_paid: paid })] : [];
    expect(computeFigures(rows, 'USD', today).collected).toBe(percent);
  });

  it('sums cents, so 0.1 and 0.2 make 0.3', () => {
    const rows = [row({ grand_total: 0.1 }), row({ grand_total: 0.2 })];
    expect(computeFigures(rows, 'USD', today).total).toBe(0.3);
  });
});

describe('currency choice', () => {
  it('lists the default first, then the others in list order', () => {
    expect(
      currencyChoices(
        [row({ currency: 'GBP' }), row({ currency: 'USD' }), row({ currency: 'EUR' })],
        'USD',
      ),
    ).toEqual(['USD', 'GBP', 'EUR']);
  });

  it.each([
    ['no invoices at all', [], 'USD'],
    ['invoices in the default', [row({ currency: 'EUR' }), row({ currency: 'USD' })], 'USD'],
    [
      'the most used',
      [row({ currency: 'GBP' }), row({ currency: 'EUR' }), row({ currency: 'EUR' })],
      'EUR',
    ],
    [
      'the newest of a tie',
      [
        row({ currency: 'GBP' }),
        row({ currency: 'EUR' }),
        row({ currency: 'EUR' }),
        row({ currency: 'GBP' }),
      ],
      'GBP',
    ],
    [
      'drafts count too, quotations not',
      [row({ currency: 'GBP', state: 'Draft' }), row({ currency: 'EUR', doc_type: 'quotation' })],
      'GBP',
    ],
  ])('opens on the right currency with %s', (_name, rows, expected) => {
    expect(preferredCurrency(invoiceCounts(rows), 'USD', 'USD')).toBe(expected);
  });
});

describe('monthly series', () => {
  it('spans twelve months up to the current one and leaves other months and drafts out', () => {
    const rows = [
      row({ issue_date: '2025-06-01', grand_total: 100 }),
      row({ issue_date: '2024-07-31', grand_total: 7 }), // oldest month in the window
      row({ issue_date: '2024-06-30', grand_total: 9 }), // thirteen months ago
      row({ issue_date: '2025-06-02', grand_total: 50, state: 'Draft' }),
    ];
    const payments = [
      payment({ date: '2025-06-03', amount: 130 }),
      payment({ date: '2025-06-03', amount: 5, currency: 'EUR' }),
    ];
    const months = monthlySeries(rows, payments, 'USD', new Date(2025, 5, 15));
    expect(months.map((m) => m.label)).toEqual([
      'Jul',
      'Aug',
      'Sep',
      'Oct',
      'Nov',
      'Dec',
      'Jan',
      'Feb',
      'Mar',
      'Apr',
      'May',
      'Jun',
    ]);
    expect(months[0]).toEqual({ key: '2024-07', label: 'Jul', invoiced: 7, received: 0 });
    expect(months[11]).toEqual({ key: '2025-06', label: 'Jun', invoiced: 100, received: 130 });
    expect(months.slice(1, 11).every((m) => m.invoiced === 0 && m.received === 0)).toBe(true);
  });
});

it.each([
  [0, 'Good morning, '],
  [11, 'Good morning, '],
  [12, 'Good afternoon, '],
  [16, 'Good afternoon, '],
  [17, 'Good evening, '],
  [23, 'Good evening, '],
])('greets at %d h with %j', (hour, text) => {
  expect(greeting(hour)).toBe(text);
});

describe('figures with credit notes', () => {
  const today = '2025-06-20';
  const rows = [
    // 1000 invoiced in May, 300 of it credited in June; paid 700: nothing open.
    row({
      id: 'a',
      issue_date: '2025-05-02',
      due_date: '2025-05-30',
      grand_total: 1000,
      amount_paid: 700,
      credited: 300,
    }),
    row({
      id: 'cn',
      doc_type: 'credit_note',
      issue_date: '2025-06-03',
      grand_total: 300,
      credit_of: 'a',
    }),
    // Paid in full then credited 50: 50 owed back, which is neither income nor open.
    row({
      id: 'b',
      issue_date: '2025-06-01',
      due_date: '2025-06-05',
      grand_total: 200,
      amount_paid: 200,
      credited: 50,
    }),
    row({
      id: 'cn2',
      doc_type: 'credit_note',
      issue_date: '2025-06-04',
      grand_total: 50,
      credit_of: 'b',
    }),
    // Credited in part and overdue only for what is left.
    row({
      id: 'c',
      number: 'C',
      issue_date: '2025-04-01',
      due_date: '2025-04-30',
      grand_total: 400,
      credited: 100,
    }),
    row({
      id: 'd',
      number: 'D',
      issue_date: '2025-06-01',
      due_date: '2025-06-10',
      grand_total: 90,
    }),
    row({
      id: 'e',
      number: 'E',
      issue_date: '2025-06-01',
      due_date: '2025-06-10',
      grand_total: 120,
    }),
    row({
      id: 'f',
      number: 'F',
      currency: 'EUR',
      issue_date: '2025-04-01',
      due_date: '2025-04-02',
      grand_total: 5,
    }),
  ];

  it('counts invoiced amounts net of credit notes and only the lowered balance as overdue', () => {
    expect(computeFigures(rows, 'USD', today)).toMatchObject({
      count: 5,
      total: 700 + 150 + 300 + 90 + 120,
      paid: 700 + 150,
      pending: 0,
      overdue: 300 + 90 + 120,
      overdueCount: 3,
    });
  });

  it('takes each credit note off the month of its own date', () => {
    const months = monthlySeries(rows, [], 'USD', new Date(2025, 5, 20));
    const byKey = Object.fromEntries(months.map((m) => [m.key, m.invoiced]));
    expect([byKey['2025-04'], byKey['2025-05'], byKey['2025-06']]).toEqual([
      400,
      1000,
      200 + 90 + 120 - 300 - 50,
    ]);
  });

  it('lists the overdue invoices of the currency, most overdue first, the larger balance first on a tie', () => {
    expect(
      overdueInvoices(rows, 'USD', today).map((e) => [e.row.number, e.days, e.balance]),
    ).toEqual([
      ['C', 51, 300],
      ['E', 10, 120],
      ['D', 10, 90],
    ]);
  });
});
