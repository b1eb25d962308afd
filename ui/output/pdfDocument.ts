// What the renderer reads of a stored document, and the file name it proposes.
// Free of the PDF writer, so callers and tests can use them without loading it.
import type { InvoiceItemRow, InvoiceRow } from '../core/types';

export type PdfItem = Pick<
  InvoiceItemRow,
  | 'name'
  | 'description'
  | 'quantity'
  | 'unit_price'
  | 'discount'
  | 'discount_type'
  | 'tax_rate'
  | 'target_url'
  | 'anchor_text'
  | 'live_link'
>;

/** The fields of a stored document that the renderer reads. */
export type PdfDocumentInput = Pick<
  InvoiceRow,
  | 'doc_type'
  | 'number'
  | 'issue_date'
  | 'due_date'
  | 'currency'
  | 'template'
  | 'tax_label'
  | 'biz_name'
  | 'biz_logo'
  | 'biz_address'
  | 'biz_email'
  | 'biz_phone'
  | 'biz_website'
  | 'biz_tax_id'
  | 'client_name'
  | 'client_company'
  | 'client_address'
  | 'client_email'
  | 'client_phone'
  | 'subtotal'
  | 'discount_total'
  | 'tax_total'
  | 'grand_total'
  | 'amount_paid'
  | 'terms'
  | 'notes'
> & { items: readonly PdfItem[] };

/**
 * "embedded": a subset of Liberation Sans, which draws Latin, Greek and Cyrillic.
 * "standard": the reader's own Helvetica, not embedded; Windows-1252 only, but a
 * smaller file. Both lay a document out the same.
 */
export type PdfFontKind = 'embedded' | 'standard';

export interface PdfOptions {
  showGuestPostFields?: boolean;
  /** Default "embedded". */
  fonts?: PdfFontKind;
}

/** Characters that no common file system accepts in a name (and path separators). */
const UNSAFE_FILE_CHARS = /[/\\:*?"<>|\u0000-\u001f]/g;

export function pdfFileName(doc: Pick<InvoiceRow, 'number' | 'client_name'>): string {
  const client = String(doc.client_name ?? '')
    .replace(/[^A-Za-z0-9]+/g, '-')
    .replace(/^-/, '')
    .replace(/-$/, '');
  // A number such as "2025/07" would otherwise be read by the save dialog as a folder.
  const number = String(doc.number ?? '').replace(UNSAFE_FILE_CHARS, '-');
  return `${number}${client === '' ? '' : `-${client}`}.pdf`;
}
