import { balanceDue, daysOverdue, paymentStatus, toCents } from '../../core';
import type {
  CurrencyPosition,
  DocumentListRow,
  InvoiceSums,
  MonthCents,
  PaymentRegisterRow,
} from '../../core';

export interface Figures {
  count: number;
  total: number;
  paid: number;
  pending: number;
  overdue: number;
  overdueCount: number;
  /** Whole percent, halves up; 0 when nothing was invoiced. */
  collected: number;
}

export interface MonthSum {
  key: string;
  label: string;
  invoiced: number;
  received: number;
}

const MONTH_LABELS = [
  'Jan',
  'Feb',
  'Mar',
  'Apr',
  'May',
  'Jun',
  'Jul',
  'Aug',
  'Sep',
  'Oct',
  'Nov',
  'Dec',
];

/** Issued invoices in the shown currency: drafts count nowhere. */
export function countedInvoices(
  rows: readonly DocumentListRow[],
  currency: string,
): DocumentListRow[] {
  return rows.filter(
    (row) => row.doc_type === 'invoice' && row.state !== 'Draft' && row.currency === currency,
  );
}

/** The default currency first, then every other currency of any document in list order. */
export function currencyChoices(
  rows: readonly { currency: string }[],
  defaultCurrency: string,
): string[] {
  return [...new Set([defaultCurrency, ...rows.map((row) => row.currency)])];
}

/** Invoices per currency, in order of each currency's newest invoice. */
export function invoiceCounts(rows: readonly DocumentListRow[]): [string, number][] {
  const counts = new Map<string, number>();
  for (const row of rows)
    if (row.doc_type === 'invoice') counts.set(row.currency, (counts.get(row.currency) ?? 0) + 1);
  return [...counts];
}

/** The same counts from the currencies' positions SQLite reports. */
export function countsFromPositions(positions: readonly CurrencyPosition[]): [string, number][] {
  return positions
    .filter((p) => p.first_invoice !== null)
    .sort((a, b) => (a.first_invoice ?? 0) - (b.first_invoice ?? 0))
    .map((p) => [p.currency, p.invoices]);
}

/**
 * The currency to open on: the default, unless the user has no invoice in it
 * but has some elsewhere; then the one with the most invoices, ties going to
 * the one met first (the newest).
 */
export function preferredCurrency(
  counts: readonly [string, number][],
  defaultCurrency: string,
  current: string,
): string {
  if (counts.length === 0 || counts.some(([code]) => code === defaultCurrency)) return current;
  let best = '';
  let bestCount = 0;
  for (const [code, count] of counts) {
    if (count > bestCount) {
      best = code;
      bestCount = count;
    }
  }
  return best;
}

/** The sums of the issued invoices in the shown currency, in whole cents. */
export function invoiceSumsOf(
  rows: readonly DocumentListRow[],
  currency: string,
  today: string,
): InvoiceSums {
  let total = 0;
  let paid = 0;
  let pending = 0;
  let overdue = 0;
  let overdueCount = 0;
  const counted = countedInvoices(rows, currency);
  for (const row of counted) {
    // Invoiced figures are net of credit notes.
    const grand = toCents(row.grand_total) - toCents(row.credited ?? 0);
    total += grand;
    // An authorised overpayment still only settles the invoice once; money
    // owed back after a credit note is no income either.
    paid += Math.max(0, Math.min(toCents(row.amount_paid), grand));
    const open = Math.max(0, toCents(balanceDue(row)));
    if (paymentStatus(row, today) === 'Overdue') {
      overdue += open;
      overdueCount += 1;
    } else {
      pending += open;
    }
  }
  return { count: counted.length, total, paid, pending, overdue, overdue_count: overdueCount };
}

export function figuresFromSums(sums: InvoiceSums): Figures {
  const { total, paid } = sums;
  return {
    count: sums.count,
    total: total / 100,
    paid: paid / 100,
    pending: sums.pending / 100,
    overdue: sums.overdue / 100,
    overdueCount: sums.overdue_count,
    // Whole cents keep the half exact: 23 of 40 is 57.5 %, which a float quotient puts just under.
    collected: total === 0 ? 0 : Math.floor((200 * paid + total) / (2 * total)),
  };
}

export function computeFigures(
  rows: readonly DocumentListRow[],
  currency: string,
  today: string,
): Figures {
  return figuresFromSums(invoiceSumsOf(rows, currency, today));
}

/** The first day of the chart's oldest month (YYYY-MM-DD): payments before it are not drawn. */
export function chartStart(now: Date): string {
  const d = new Date(now.getFullYear(), now.getMonth() - 11, 1);
  return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-01`;
}

/** The current local month and the eleven before it, oldest first, with nothing summed yet. */
export function chartMonths(now: Date): MonthSum[] {
  const months: MonthSum[] = [];
  for (let back = 11; back >= 0; back -= 1) {
    const d = new Date(now.getFullYear(), now.getMonth() - back, 1);
    const key = `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}`;
    months.push({ key, label: MONTH_LABELS[d.getMonth()], invoiced: 0, received: 0 });
  }
  return months;
}

export function monthlySeries(
  rows: readonly DocumentListRow[],
  payments: readonly PaymentRegisterRow[],
  currency: string,
  now: Date,
): MonthSum[] {
  const months = chartMonths(now);
  const byKey = new Map(months.map((m) => [m.key, m]));
  for (const row of countedInvoices(rows, currency)) {
    const month = byKey.get(row.issue_date.slice(0, 7));
    if (month) month.invoiced += row.grand_total;
  }
  // A credit note lowers what was invoiced in its own month, not in its invoice's.
  for (const row of rows) {
    if (row.doc_type !== 'credit_note' || row.currency !== currency) continue;
    const month = byKey.get(row.issue_date.slice(0, 7));
    if (month) month.invoiced -= row.grand_total;
  }
  for (const payment of payments) {
    if (payment.currency !== currency) continue;
    const month = byKey.get(payment.date.slice(0, 7));
    if (month) month.received += payment.amount;
  }
  return months;
}

/** The chart's months from SQLite's sums in whole cents (months it leaves out had nothing). */
export function monthsFromSums(sums: readonly MonthCents[], now: Date): MonthSum[] {
  const months = chartMonths(now);
  const byKey = new Map(months.map((m) => [m.key, m]));
  for (const sum of sums) {
    const month = byKey.get(sum.month);
    if (!month) continue;
    month.invoiced = sum.invoiced / 100;
    month.received = sum.received / 100;
  }
  return months;
}

/** The chart's top: a round step above the largest monthly value. */
export function chartTop(peak: number): number {
  if (!(peak > 0)) return 100;
  const c = 10 ** Math.floor(Math.log10(Math.max(peak, 1)));
  for (const step of [1, 2, 4, 6, 8, 10]) if (step * c >= peak) return step * c;
  return 10 * c;
}

const SUFFIXES = ['', 'K', 'M', 'B', 'T'];

/** Grid labels: 950, 1.5K, 2K, 12K, 150K, 3M. */
export function compactNumber(value: number): string {
  let v = Math.round(value);
  let tier = 0;
  while (Math.abs(v) >= 1000 && tier < SUFFIXES.length - 1) {
    v /= 1000;
    tier += 1;
  }
  if (tier === 0) return String(v);
  let shown = Math.abs(v) < 10 ? Math.round(v * 10) / 10 : Math.round(v);
  // 999.6K rounds up to a full thousand of the next unit.
  if (Math.abs(shown) >= 1000 && tier < SUFFIXES.length - 1) {
    shown = Math.round((shown / 1000) * 10) / 10;
    tier += 1;
  }
  return `${shown}${SUFFIXES[tier]}`;
}

/** "Good morning" before noon, "Good afternoon" before five, else "Good evening". */
export function greeting(hour: number): string {
  if (hour < 12) return 'Good morning, ';
  if (hour < 17) return 'Good afternoon, ';
  return 'Good evening, ';
}

export interface OverdueEntry {
  row: DocumentListRow;
  balance: number;
  days: number;
}

export function overdueEntry(row: DocumentListRow, today: string): OverdueEntry {
  return { row, balance: balanceDue(row), days: daysOverdue(row.due_date, today) };
}

/** The overdue invoices in the shown currency, most overdue first, the larger balance first on a tie. */
export function overdueInvoices(
  rows: readonly DocumentListRow[],
  currency: string,
  today: string,
): OverdueEntry[] {
  return countedInvoices(rows, currency)
    .filter((row) => paymentStatus(row, today) === 'Overdue')
    .map((row) => overdueEntry(row, today))
    .sort((a, b) => b.days - a.days || toCents(b.balance) - toCents(a.balance));
}
