import { paymentStatus, type PaymentStatus } from './money';
import { todayIso } from './dates';
import type { InvoiceListRow } from './types';

export type DocumentStatus = 'Draft' | 'Converted' | 'Quotation' | 'Credit note' | PaymentStatus;

/** The fields the shown status depends on; both list rows and full documents have them. */
export type StatusRow = Pick<
  InvoiceListRow,
  'state' | 'doc_type' | 'converted_to' | 'grand_total' | 'amount_paid' | 'due_date'
> & { credited?: number };

/** What the lists and the view show: never stored, always derived from the row. */
export function documentStatus(row: StatusRow, today: string = todayIso()): DocumentStatus {
  if (row.state === 'Draft') return 'Draft';
  if (row.doc_type === 'quotation') return row.converted_to ? 'Converted' : 'Quotation';
  if (row.doc_type === 'credit_note') return 'Credit note';
  return paymentStatus(row, today);
}
