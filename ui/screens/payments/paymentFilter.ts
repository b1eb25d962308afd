import { toCents } from '../../core';
import type { PaymentListRow, PaymentRegisterRow } from '../../core';
import type { CsvCell } from '../../output/invoiceActions';

export interface PaymentFilters {
  search: string;
  method: string;
  from: string;
  to: string;
}

/** The note is private to the payment, so the search leaves it out. */
export function filterPayments<Row extends PaymentListRow>(
  rows: readonly Row[],
  f: PaymentFilters,
): Row[] {
  const term = f.search.trim().toLowerCase();
  return rows.filter(
    (row) =>
      (term === '' ||
        row.number.toLowerCase().includes(term) ||
        row.client_name.toLowerCase().includes(term) ||
        (row.reference ?? '').toLowerCase().includes(term)) &&
      (f.method === '' || row.method === f.method) &&
      (f.from === '' || row.date >= f.from) &&
      (f.to === '' || row.date <= f.to),
  );
}

export interface ReceivedSum {
  currency: string;
  amount: number;
}

/** Sums per currency in whole cents, currencies in order of first occurrence. */
export function receivedPerCurrency(rows: readonly PaymentListRow[]): ReceivedSum[] {
  const cents = new Map<string, number>();
  for (const row of rows)
    cents.set(row.currency, (cents.get(row.currency) ?? 0) + toCents(row.amount));
  return [...cents].map(([currency, total]) => ({ currency, amount: total / 100 }));
}

export const PAYMENT_CSV_HEADER = [
  'Date',
  'Invoice',
  'Client',
  'Method',
  'Reference',
  'Currency',
  'Amount',
  'Adjustment',
  'Note',
  'Refund',
];

export function paymentCsvRows(rows: readonly PaymentRegisterRow[]): CsvCell[][] {
  return [
    PAYMENT_CSV_HEADER,
    ...rows.map((row) => [
      row.date,
      row.number,
      row.client_name,
      row.method,
      row.reference,
      row.currency,
      row.amount,
      row.is_adjustment ? 'yes' : '',
      row.note,
      row.is_refund ? 'yes' : '',
    ]),
  ];
}
