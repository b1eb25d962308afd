import { todayIso } from './dates';

// Money is held as decimal units brought to whole cents; every computation here
// works in whole cents so that screen, database and PDF always agree.

export interface CurrencyInfo {
  code: string;
  name: string;
  /** shown on screen */
  symbol: string;
  /** printed in PDFs, whose standard fonts lack some signs (the rupee) */
  pdfSymbol: string;
}

export const CURRENCIES: readonly CurrencyInfo[] = [
  { code: 'USD', name: 'US Dollar', symbol: '$', pdfSymbol: '$' },
  { code: 'GBP', name: 'British Pound', symbol: '£', pdfSymbol: '£' },
  { code: 'EUR', name: 'Euro', symbol: '€', pdfSymbol: '€' },
  { code: 'PKR', name: 'Pakistani Rupee', symbol: 'Rs ', pdfSymbol: 'Rs ' },
  { code: 'INR', name: 'Indian Rupee', symbol: '₹', pdfSymbol: 'INR ' },
  { code: 'AED', name: 'UAE Dirham', symbol: 'AED ', pdfSymbol: 'AED ' },
  { code: 'SAR', name: 'Saudi Riyal', symbol: 'SAR ', pdfSymbol: 'SAR ' },
  { code: 'CAD', name: 'Canadian Dollar', symbol: 'CA$', pdfSymbol: 'CA$' },
  { code: 'AUD', name: 'Australian Dollar', symbol: 'A$', pdfSymbol: 'A$' },
  { code: 'BDT', name: 'Bangladeshi Taka', symbol: 'Tk ', pdfSymbol: 'Tk ' },
];

export const PAYMENT_METHODS = ['Bank Transfer', 'PayPal', 'Stripe', 'Cash', 'Other'] as const;
export type PaymentMethod = (typeof PAYMENT_METHODS)[number];

export const PAYMENT_STATUSES = [
  'Paid',
  'Partially Paid',
  'Unpaid',
  'Overdue',
  'Credited',
] as const;
export type PaymentStatus = (typeof PAYMENT_STATUSES)[number];

/** The numeric fields of a line item that the arithmetic reads; inputs may still be text. */
export interface LineInput {
  quantity?: unknown;
  unit_price?: unknown;
  discount?: unknown;
  discount_type?: unknown;
  tax_rate?: unknown;
}

export interface LineTotals {
  gross: number;
  discount: number;
  net: number;
  tax: number;
  total: number;
}

export interface DocumentTotals {
  subtotal: number;
  discount_total: number;
  tax_total: number;
  grand_total: number;
}

export interface BalanceInput {
  grand_total: number;
  amount_paid: number;
  /** What credit notes took off the invoice; absent counts as nothing. */
  credited?: number;
}

export interface StatusInput extends BalanceInput {
  due_date: string | null;
}

/** A code of the currency list; a document, a setting or an item offers only these. */
export function isKnownCurrency(code: unknown): boolean {
  return CURRENCIES.some((c) => c.code === code);
}

export function currencyInfo(code: string): CurrencyInfo {
  const known = CURRENCIES.find((c) => c.code === code);
  if (known) return known;
  return { code, name: code, symbol: `${code} `, pdfSymbol: `${code} ` };
}

/**
 * Quantities, prices and payments at or above this are refused when saved:
 * far beyond any real invoice, so that products and sums over a whole account
 * stay finite and every screen can show them.
 */
export const INPUT_LIMIT = 1e15;

/** Restored numbers up to this keep products and sums of them finite; saved ones stay far below. */
const STORED_LIMIT = 1e100;

/** Whether a stored number can be shown and given back by the database (so never infinity). */
export function isStorableNumber(x: number): boolean {
  return Number.isFinite(x) && Math.abs(x) < STORED_LIMIT;
}

/** Math.round sends exact halves towards positive infinity; -0 becomes 0. */
function roundHalfUp(x: number): number {
  const r = Math.round(x);
  return r === 0 ? 0 : r;
}

/**
 * Whole cents of an amount. The epsilon nudge away from zero lets decimal
 * halves that a double stores just below the half (1.005) round the way a
 * person expects; for larger magnitudes it vanishes below the double spacing.
 */
export function toCents(x: unknown): number {
  if (typeof x !== 'number' || !Number.isFinite(x)) return 0;
  const nudged = x + Math.sign(x) * Number.EPSILON;
  return roundHalfUp(nudged * 100);
}

export function roundMoney(x: unknown): number {
  return toCents(x) / 100;
}

/** Writes a whole number of cents as "1234.50" (no grouping) or "1,234.50". */
function writeCents(cents: number, grouped: boolean): string {
  // BigInt keeps every digit of large amounts instead of an exponent form.
  const big = BigInt(Math.abs(cents));
  let whole = (big / 100n).toString();
  const frac = (big % 100n).toString().padStart(2, '0');
  if (grouped) whole = whole.replace(/\B(?=(\d{3})+$)/g, ',');
  return `${cents < 0 ? '-' : ''}${whole}.${frac}`;
}

/**
 * English (United States) style, written by hand so that every web engine
 * prints the same text whatever locale data it ships.
 */
export function formatAmount(x: number): string {
  return writeCents(toCents(x), true);
}

export function formatMoney(x: number, code: string, pdf = false): string {
  const cents = toCents(x);
  const info = currencyInfo(code);
  const symbol = pdf ? info.pdfSymbol : info.symbol;
  return `${cents < 0 ? '-' : ''}${symbol}${writeCents(Math.abs(cents), true)}`;
}

const LEADING_DECIMAL = /^\s*([+-]?(?:\d+(?:\.\d*)?|\.\d+)(?:[eE][+-]?\d+)?)/;
const WHOLE_DECIMAL = /^[+-]?(?:\d+(?:\.\d*)?|\.\d+)(?:[eE][+-]?\d+)?$/;

/**
 * Lenient reading for the arithmetic: the longest leading decimal number of
 * the text ("12abc" is 12), 0 when there is none or it is not finite.
 */
export function toNumber(v: unknown): number {
  if (typeof v === 'number') return Number.isFinite(v) ? v : 0;
  const text = v === undefined || v === null ? '' : String(v);
  const m = LEADING_DECIMAL.exec(text);
  if (!m) return 0;
  const n = Number(m[1]);
  return Number.isFinite(n) ? n : 0;
}

/**
 * Strict reading for validation: a number as it is; a text only when all of
 * it (apart from surrounding white space) is a decimal number, empty text
 * being 0; anything else is NaN, so range checks on the result fail.
 */
export function readNumber(v: unknown): number {
  if (typeof v === 'number') return Number.isFinite(v) ? v : Number.NaN;
  if (typeof v !== 'string') return Number.NaN;
  const text = v.trim();
  if (text === '') return 0;
  // "1e400" is a decimal number too, but the database would keep it as infinity.
  const n = WHOLE_DECIMAL.test(text) ? Number(text) : Number.NaN;
  return Number.isFinite(n) ? n : Number.NaN;
}

export function lineTotals(item: LineInput): LineTotals {
  const quantity = Math.max(0, toNumber(item.quantity));
  const price = Math.max(0, toNumber(item.unit_price));
  const gross = roundHalfUp(quantity * toCents(price));
  const d = Math.max(0, toNumber(item.discount));
  let discount =
    item.discount_type === 'percent' ? roundHalfUp((gross * Math.min(d, 100)) / 100) : toCents(d);
  discount = Math.min(discount, gross);
  const net = gross - discount;
  const tax = roundHalfUp((net * Math.max(0, toNumber(item.tax_rate))) / 100);
  return {
    gross: gross / 100,
    discount: discount / 100,
    net: net / 100,
    tax: tax / 100,
    total: (net + tax) / 100,
  };
}

/** Tax is rounded per line and summed, never computed on the document sum. */
export function documentTotals(items: readonly LineInput[]): DocumentTotals {
  let s = 0;
  let d = 0;
  let t = 0;
  for (const item of items) {
    const line = lineTotals(item);
    s += toCents(line.gross);
    d += toCents(line.discount);
    t += toCents(line.tax);
  }
  return {
    subtotal: s / 100,
    discount_total: d / 100,
    tax_total: t / 100,
    grand_total: (s - d + t) / 100,
  };
}

/** Negative when more was paid than the grand total less its credit notes: money owed back. */
export function balanceDue(doc: BalanceInput): number {
  const cents = toCents(doc.grand_total) - toCents(doc.amount_paid) - toCents(doc.credited ?? 0);
  return cents / 100;
}

/** Credited in full: nothing of the invoice stands, whatever was paid (a refund may still be due). */
export function fullyCredited(doc: BalanceInput): boolean {
  const credited = toCents(doc.credited ?? 0);
  return credited > 0 && credited >= toCents(doc.grand_total);
}

/**
 * Due dates compare as YYYY-MM-DD text; a document due today is not overdue
 * yet. Credit notes lower the balance the other rules read.
 */
export function paymentStatus(doc: StatusInput, today: string = todayIso()): PaymentStatus {
  if (fullyCredited(doc)) return 'Credited';
  if (balanceDue(doc) <= 0) return 'Paid';
  const due = doc.due_date ?? '';
  if (due !== '' && due < today) return 'Overdue';
  if (doc.amount_paid > 0) return 'Partially Paid';
  return 'Unpaid';
}

export interface PaymentAmountOptions {
  isAdjustment?: boolean;
  note?: string;
}

/** The message for an unacceptable payment amount, or null when it may be recorded. */
export function validatePaymentAmount(
  balance: number,
  amount: unknown,
  options: PaymentAmountOptions = {},
): string | null {
  if (typeof amount !== 'number' || !Number.isFinite(amount) || toCents(amount) <= 0) {
    return 'Payment amount must be greater than zero.';
  }
  if (amount >= INPUT_LIMIT) return 'Payment amount is too large.';
  if (toCents(amount) > toCents(balance)) {
    if (!options.isAdjustment) {
      return (
        `Amount exceeds the remaining balance (${writeCents(toCents(balance), false)}). ` +
        'Tick "Authorized adjustment" to record an overpayment.'
      );
    }
    if (String(options.note ?? '').trim().length < 3)
      return 'Please write a reason for this adjustment.';
  }
  return null;
}
