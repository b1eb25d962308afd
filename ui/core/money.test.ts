import { describe, expect, it } from 'vitest';
import {
  balanceDue,
  CURRENCIES,
  currencyInfo,
  documentTotals,
  formatAmount,
  formatMoney,
  lineTotals,
  PAYMENT_METHODS,
  PAYMENT_STATUSES,
  paymentStatus,
  readNumber,
  roundMoney,
  toCents,
  toNumber,
  validatePaymentAmount,
  type LineInput,
} from './money';

describe('toCents', () => {
  it.each<[unknown, number]>([
    [1.005, 101],
    [-1.005, -101],
    [0.125, 13],
    [-0.125, -13],
    [0.1 + 0.2, 30],
    [100.005, 10001],
    [0.005, 1],
    [-0.005, -1],
    [2.675, 268],
    [1234.5, 123450],
    [19.99, 1999],
    [0, 0],
    [-0.004, 0],
    [NaN, 0],
    [Infinity, 0],
    [-Infinity, 0],
    ['5', 0],
    [null, 0],
    [undefined, 0],
  ])('toCents(%s) = %s', (x, cents) => {
    expect(toCents(x)).toBe(cents);
  });

  it('never gives negative zero', () => {
    expect(Object.is(toCents(-0.001), 0)).toBe(true);
    expect(Object.is(roundMoney(-0.001), 0)).toBe(true);
  });

  it.each([
    [1.005, 1.01],
    [-1.005, -1.01],
    [59.974999, 59.97],
  ])('roundMoney(%s) = %s', (x, v) => {
    expect(roundMoney(x)).toBe(v);
  });
});

describe('formatting', () => {
  it.each([
    [0, '0.00'],
    [1234.5, '1,234.50'],
    [999.999, '1,000.00'],
    [1234567.891, '1,234,567.89'],
    [100, '100.00'],
    [123456789012.34, '123,456,789,012.34'],
  ])('formatAmount(%s) = %s', (x, text) => {
    expect(formatAmount(x)).toBe(text);
  });

  it.each<[number, string, boolean, string]>([
    [1234.5, 'USD', false, '$1,234.50'],
    [-5, 'USD', false, '-$5.00'],
    [1234.5, 'PKR', false, 'Rs 1,234.50'],
    [10, 'INR', false, '₹10.00'],
    [10, 'INR', true, 'INR 10.00'],
    [3, 'XYZ', false, 'XYZ 3.00'],
    [3, 'XYZ', true, 'XYZ 3.00'],
    [-0.001, 'USD', false, '$0.00'],
    [-0, 'USD', false, '$0.00'],
    [-1234.5, 'GBP', false, '-£1,234.50'],
    [-1.005, 'EUR', false, '-€1.01'],
    [7, 'BDT', true, 'Tk 7.00'],
  ])('formatMoney(%s, %s, pdf=%s) = %s', (x, code, pdf, text) => {
    expect(formatMoney(x, code, pdf)).toBe(text);
  });

  it('defaults to the screen symbol', () => {
    expect(formatMoney(1, 'INR')).toBe('₹1.00');
  });
});

describe('tables', () => {
  it('lists the currencies in display order, only INR differing in print', () => {
    expect(CURRENCIES.map((c) => c.code)).toEqual([
      'USD',
      'GBP',
      'EUR',
      'PKR',
      'INR',
      'AED',
      'SAR',
      'CAD',
      'AUD',
      'BDT',
    ]);
    expect(CURRENCIES.filter((c) => c.symbol !== c.pdfSymbol).map((c) => c.code)).toEqual(['INR']);
    // Letter symbols end in one space so the amount does not run into them.
    expect(CURRENCIES.filter((c) => / $/.test(c.symbol)).map((c) => c.symbol)).toEqual([
      'Rs ',
      'AED ',
      'SAR ',
      'Tk ',
    ]);
    expect(PAYMENT_METHODS).toEqual(['Bank Transfer', 'PayPal', 'Stripe', 'Cash', 'Other']);
    expect(PAYMENT_STATUSES).toEqual(['Paid', 'Partially Paid', 'Unpaid', 'Overdue', 'Credited']);
  });

  it.each([
    ['GBP', { code: 'GBP', name: 'British Pound', symbol: '£', pdfSymbol: '£' }],
    ['XYZ', { code: 'XYZ', name: 'XYZ', symbol: 'XYZ ', pdfSymbol: 'XYZ ' }],
    // The match is exact: a lower-case code is an unknown one.
    ['usd', { code: 'usd', name: 'usd', symbol: 'usd ', pdfSymbol: 'usd ' }],
  ])('currencyInfo(%s)', (code, info) => {
    expect(currencyInfo(code)).toEqual(info);
  });
});

describe('reading numbers', () => {
  it.each<[unknown, number]>([
    [12, 12],
    [-3.5, -3.5],
    [NaN, 0],
    [Infinity, 0],
    ['12abc', 12],
    ['  3.5', 3.5],
    ['.5', 0.5],
    ['-.5x', -0.5],
    ['1e3', 1000],
    ['1e', 1],
    ['2.', 2],
    ['+7', 7],
    ['', 0],
    ['abc', 0],
    ['1e999', 0],
    ['Infinity', 0],
    [null, 0],
    [undefined, 0],
    [true, 0],
  ])('toNumber(%s) = %s', (v, n) => {
    expect(toNumber(v)).toBe(n);
  });

  it.each<[unknown, number]>([
    [12, 12],
    [' 12 ', 12],
    ['', 0],
    ['   ', 0],
    ['-0.5', -0.5],
    ['.5', 0.5],
    ['1e3', 1000],
    ['12abc', NaN],
    ['0x10', NaN],
    ['Infinity', NaN],
    ['1e400', NaN],
    ['-1e400', NaN],
    [Infinity, NaN],
    [-Infinity, NaN],
    ['1e300', 1e300],
    ['1 2', NaN],
    ['1,5', NaN],
    [null, NaN],
    [undefined, NaN],
    [true, NaN],
  ])('readNumber(%s) = %s', (v, n) => {
    expect(readNumber(v)).toBe(n);
  });
});

type LineRow = [
  LineInput,
  { gross: number; discount: number; net: number; tax: number; total: number },
];

describe('lineTotals', () => {
  it.each<LineRow>([
    [
      { quantity: 3, unit_price: 19.99, discount: 10, discount_type: 'percent', tax_rate: 17 },
      { gross: 59.97, discount: 6, net: 53.97, tax: 9.17, total: 63.14 },
    ],
    [
      { quantity: 2, unit_price: 25, discount: 80, discount_type: 'amount', tax_rate: 10 },
      { gross: 50, discount: 50, net: 0, tax: 0, total: 0 },
    ],
    [
      { quantity: 1.5, unit_price: 0.333, discount: 0, discount_type: 'percent', tax_rate: 0 },
      { gross: 0.5, discount: 0, net: 0.5, tax: 0, total: 0.5 },
    ],
    // a percent discount above 100 takes the whole gross
    [
      { quantity: 1, unit_price: 40, discount: 150, discount_type: 'percent', tax_rate: 20 },
      { gross: 40, discount: 40, net: 0, tax: 0, total: 0 },
    ],
    // 50 % tax on 5 cents: 2.5 cents goes up
    [
      { quantity: 1, unit_price: 0.05, discount: 0, discount_type: 'amount', tax_rate: 50 },
      { gross: 0.05, discount: 0, net: 0.05, tax: 0.03, total: 0.08 },
    ],
    // texts from input boxes, read leniently
    [
      { quantity: '2', unit_price: '10.50', discount: '', discount_type: 'percent', tax_rate: '5' },
      { gross: 21, discount: 0, net: 21, tax: 1.05, total: 22.05 },
    ],
    // empty, negative or non-numeric quantity or price counts as 0
    [
      { quantity: '', unit_price: 10, discount: 0, discount_type: 'percent', tax_rate: 10 },
      { gross: 0, discount: 0, net: 0, tax: 0, total: 0 },
    ],
    [
      { quantity: -2, unit_price: 10, discount: 0, discount_type: 'percent', tax_rate: 10 },
      { gross: 0, discount: 0, net: 0, tax: 0, total: 0 },
    ],
    [
      { quantity: 2, unit_price: 'abc', discount: 0, discount_type: 'percent', tax_rate: 10 },
      { gross: 0, discount: 0, net: 0, tax: 0, total: 0 },
    ],
    // negative discount and tax count as 0; an unknown type is an amount
    [
      { quantity: 1, unit_price: 10, discount: -5, discount_type: 'percent', tax_rate: -10 },
      { gross: 10, discount: 0, net: 10, tax: 0, total: 10 },
    ],
    [
      { quantity: 1, unit_price: 10, discount: 2.5, discount_type: 'fixed', tax_rate: 0 },
      { gross: 10, discount: 2.5, net: 7.5, tax: 0, total: 7.5 },
    ],
    // the percent discount rounds halves up: 10 % of 1.05 is 10.5 cents
    [
      { quantity: 1, unit_price: 1.05, discount: 10, discount_type: 'percent', tax_rate: 0 },
      { gross: 1.05, discount: 0.11, net: 0.94, tax: 0, total: 0.94 },
    ],
    // the price is rounded to cents before the quantity multiplies it
    [
      { quantity: 3, unit_price: 1.005, discount: 0, discount_type: 'amount', tax_rate: 0 },
      { gross: 3.03, discount: 0, net: 3.03, tax: 0, total: 3.03 },
    ],
    [{}, { gross: 0, discount: 0, net: 0, tax: 0, total: 0 }],
  ])('lineTotals(%o)', (item, totals) => {
    expect(lineTotals(item)).toEqual(totals);
  });
});

describe('documentTotals', () => {
  it('sums rounded lines; tax is rounded per line, not on the sum', () => {
    // Each line's tax is 0.5 cent -> 1 cent; on the sum it would be 1.5 -> 2 cents.
    const half = {
      quantity: 1,
      unit_price: 0.05,
      discount: 0,
      discount_type: 'amount',
      tax_rate: 10,
    };
    expect(documentTotals([half, half, half])).toEqual({
      subtotal: 0.15,
      discount_total: 0,
      tax_total: 0.03,
      grand_total: 0.18,
    });
  });

  it('adds the line examples without drift', () => {
    const items: LineInput[] = [
      { quantity: 3, unit_price: 19.99, discount: 10, discount_type: 'percent', tax_rate: 17 },
      { quantity: 2, unit_price: 25, discount: 80, discount_type: 'amount', tax_rate: 10 },
      { quantity: 10, unit_price: 0.1, discount: 0, discount_type: 'percent', tax_rate: 0 },
    ];
    expect(documentTotals(items)).toEqual({
      subtotal: 110.97,
      discount_total: 56,
      tax_total: 9.17,
      grand_total: 64.14,
    });
  });

  it('gives zeros for no items', () => {
    expect(documentTotals([])).toEqual({
      subtotal: 0,
      discount_total: 0,
      tax_total: 0,
      grand_total: 0,
    });
  });
});

describe('balance and status', () => {
  it.each([
    [{ grand_total: 100, amount_paid: 40 }, 60],
    [{ grand_total: 0.3, amount_paid: 0.1 }, 0.2],
    [{ grand_total: 100, amount_paid: 120.5 }, -20.5],
    [{ grand_total: 100, amount_paid: 99.999 }, 0],
  ])('balanceDue(%o) = %s', (doc, balance) => {
    expect(balanceDue(doc)).toBe(balance);
  });

  const today = '2025-06-15';
  it.each<[number, number, string, string]>([
    [100, 100, '2025-01-01', 'Paid'],
    [100, 120, '', 'Paid'],
    [0, 0, '2025-01-01', 'Paid'],
    [100, 99.999, '2025-01-01', 'Paid'],
    [100, 40, '2025-06-14', 'Overdue'],
    [100, 0, '2025-06-14', 'Overdue'],
    [100, 40, '2025-06-15', 'Partially Paid'],
    [100, 40, '', 'Partially Paid'],
    [100, 0, '', 'Unpaid'],
    [100, 0, '2025-07-01', 'Unpaid'],
  ])('grand %s, paid %s, due "%s" -> %s', (grand_total, amount_paid, due_date, status) => {
    expect(paymentStatus({ grand_total, amount_paid, due_date }, today)).toBe(status);
  });

  it('treats a missing due date as none', () => {
    expect(paymentStatus({ grand_total: 5, amount_paid: 0, due_date: null }, today)).toBe('Unpaid');
  });
});

describe('validatePaymentAmount', () => {
  const over = (b: string) =>
    `Amount exceeds the remaining balance (${b}). Tick "Authorized adjustment" to record an overpayment.`;
  const zero = 'Payment amount must be greater than zero.';
  const reason = 'Please write a reason for this adjustment.';

  it.each<[number, unknown, { isAdjustment?: boolean; note?: string } | undefined, string | null]>([
    [100, 100, undefined, null],
    [100, 100.004, undefined, null],
    [100, 50, undefined, null],
    [100, 100.01, undefined, over('100.00')],
    [1234.5, 2000, {}, over('1234.50')],
    [-20, 5, {}, over('-20.00')],
    [0, 0.01, {}, over('0.00')],
    [100, 100.01, { isAdjustment: true, note: 'ok ' }, reason],
    [100, 100.01, { isAdjustment: true, note: '   ab   ' }, reason],
    [100, 100.01, { isAdjustment: true }, reason],
    [100, 100.01, { isAdjustment: true, note: 'tip' }, null],
    [100, 100.01, { isAdjustment: false, note: 'a long reason' }, over('100.00')],
    [100, 0, {}, zero],
    [100, 0.004, {}, zero],
    [100, -5, {}, zero],
    [100, NaN, {}, zero],
    [100, Infinity, {}, zero],
    [100, '50', {}, zero],
    [1e16, 1e15, {}, 'Payment amount is too large.'],
    [100, 1e15, { isAdjustment: true, note: 'a long reason' }, 'Payment amount is too large.'],
    [1e16, 999999999999999, {}, null],
  ])('balance %s, amount %s, %o -> %s', (balance, amount, options, message) => {
    expect(validatePaymentAmount(balance, amount, options)).toBe(message);
  });
});
