// The words and closing figures of a document, shared by the on-screen paper
// and the PDF so that both always say the same thing.
import { balanceDue } from '../core/money';
import type { CreditNoteRef, DocType } from '../core/types';

export interface DocumentWords {
  /** As a PDF's title and a file's reader name it: "Credit Note CN-0001". */
  name: string;
  title: string;
  numberLabel: string;
  dueLabel: string;
  partyLabel: string;
  headlineLabel: string;
  grandLabel: string;
  /** Invoices only: the paid, credited and balance lines and the status badge. */
  payable: boolean;
}

const WORDS: Record<DocType, DocumentWords> = {
  invoice: {
    name: 'Invoice',
    title: 'INVOICE',
    numberLabel: 'Invoice No.',
    dueLabel: 'Due date',
    partyLabel: 'Bill to',
    headlineLabel: 'Balance due',
    grandLabel: 'Grand Total',
    payable: true,
  },
  quotation: {
    name: 'Quotation',
    title: 'QUOTATION',
    numberLabel: 'Quotation No.',
    dueLabel: 'Valid until',
    partyLabel: 'Prepared for',
    headlineLabel: 'Total',
    grandLabel: 'Total',
    payable: false,
  },
  credit_note: {
    name: 'Credit Note',
    title: 'CREDIT NOTE',
    numberLabel: 'Credit Note No.',
    dueLabel: 'Due date',
    partyLabel: 'Credited to',
    headlineLabel: 'Credited',
    grandLabel: 'Total Credited',
    payable: false,
  },
};

export function documentWords(docType: DocType): DocumentWords {
  return WORDS[docType] ?? WORDS.invoice;
}

export interface CreditedInput {
  doc_type: DocType;
  grand_total: number;
  amount_paid: number;
  credited?: number;
  credited_invoice?: CreditNoteRef | null;
}

/** The credited invoice's number and date under the credit note's own, label first. */
export function creditedInvoiceMeta(doc: CreditedInput): [string, string][] {
  const invoice = doc.doc_type === 'credit_note' ? doc.credited_invoice : null;
  return invoice
    ? [
        ['Credits invoice', invoice.number],
        ['Invoice date', invoice.issue_date],
      ]
    : [];
}

export interface ClosingRow {
  label: string;
  amount: number;
  /** The last, emphasised line. */
  strong: boolean;
}

/**
 * The lines under an invoice's grand total: paid, credited when anything
 * was, then what is left. Money owed back reads as "Refund Due" with a
 * positive figure rather than a negative balance.
 */
export function closingRows(doc: CreditedInput): ClosingRow[] {
  if (doc.doc_type !== 'invoice') return [];
  const rows: ClosingRow[] = [{ label: 'Amount Paid', amount: doc.amount_paid, strong: false }];
  const credited = doc.credited ?? 0;
  if (credited > 0) rows.push({ label: 'Credited', amount: credited, strong: false });
  const balance = balanceDue(doc);
  if (credited > 0 && balance < 0)
    rows.push({ label: 'Refund Due', amount: -balance, strong: true });
  else rows.push({ label: 'Balance Due', amount: balance, strong: true });
  return rows;
}
