import { balanceDue, documentStatus, paymentStatus } from '../../core';
import type { DocType, DocumentListRow } from '../../core';
import type { CsvCell } from '../../output/invoiceActions';

/** The list's search and filters as the user set them. */
export interface DocumentFilters {
  /** Search text as typed; trimmed and lower-cased here. */
  search: string;
  /** Empty, a payment status or "Draft"; only the invoice list offers it. */
  status: string;
  currency: string;
  from: string;
  to: string;
}

export const NO_DOCUMENT_FILTERS: DocumentFilters = {
  search: '',
  status: '',
  currency: '',
  from: '',
  to: '',
};

/** Whether the user has narrowed the list (the untrimmed search counts). */
export function hasDocumentFilters(f: DocumentFilters): boolean {
  return f.search !== '' || f.status !== '' || f.currency !== '' || f.from !== '' || f.to !== '';
}

/** The status the status filter compares with: drafts first, else the payment status. */
export function filterStatus(row: DocumentListRow, today: string): string {
  return row.state === 'Draft' ? 'Draft' : paymentStatus(row, today);
}

/**
 * The searched fields of a row, each lower-cased once: a keystroke on ten
 * years of documents then only compares. Rows are never changed in place (a
 * reload brings new ones), so a row's entry cannot go stale.
 */
const searched = new WeakMap<DocumentListRow, readonly string[]>();

function searchedFields(row: DocumentListRow): readonly string[] {
  let fields = searched.get(row);
  if (!fields) {
    fields = [
      row.number.toLowerCase(),
      row.client_name.toLowerCase(),
      (row.client_company ?? '').toLowerCase(),
    ];
    searched.set(row, fields);
  }
  return fields;
}

export function filterDocuments(
  rows: readonly DocumentListRow[],
  f: DocumentFilters,
  today: string,
): DocumentListRow[] {
  const term = f.search.trim().toLowerCase();
  return rows.filter(
    (row) =>
      (term === '' || searchedFields(row).some((field) => field.includes(term))) &&
      (f.currency === '' || row.currency === f.currency) &&
      (f.from === '' || row.issue_date >= f.from) &&
      (f.to === '' || row.issue_date <= f.to) &&
      (f.status === '' || filterStatus(row, today) === f.status),
  );
}

/** Currency codes in order of first occurrence (the newest document's first). */
export function currenciesOf(rows: readonly { currency: string }[]): string[] {
  return [...new Set(rows.map((row) => row.currency))];
}

export const DOCUMENT_CSV_HEADER = [
  'Number',
  'Client',
  'Company',
  'Date',
  'Due',
  'Currency',
  'Status',
  'Total',
  'Paid',
  'Balance',
];

/**
 * The export never says "Converted": a spreadsheet of quotations lists what
 * each one is, while the badge on screen tells the history.
 */
export function documentCsvRows(
  rows: readonly DocumentListRow[],
  docType: DocType,
  today: string,
): CsvCell[][] {
  return [
    DOCUMENT_CSV_HEADER,
    ...rows.map((row) => [
      row.number,
      row.client_name,
      row.client_company,
      row.issue_date,
      row.due_date,
      row.currency,
      row.state === 'Draft'
        ? 'Draft'
        : docType === 'invoice'
          ? paymentStatus(row, today)
          : docType === 'quotation'
            ? 'Quotation'
            : documentStatus(row, today),
      row.grand_total,
      row.amount_paid,
      balanceDue(row),
    ]),
  ];
}

export const CREDIT_NOTE_CSV_HEADER = [
  'Number',
  'Credits',
  'Client',
  'Company',
  'Date',
  'Currency',
  'Credited',
];

/** Credit notes with the number of the invoice each one credits (`numbers` maps ids to numbers). */
export function creditNoteCsvRows(
  rows: readonly DocumentListRow[],
  numbers: ReadonlyMap<string, string>,
): CsvCell[][] {
  return [
    CREDIT_NOTE_CSV_HEADER,
    ...rows.map((row) => [
      row.number,
      numbers.get(row.credit_of ?? '') ?? '',
      row.client_name,
      row.client_company,
      row.issue_date,
      row.currency,
      row.grand_total,
    ]),
  ];
}
