// What the renderer reads of a stored document, and the file name it proposes.
// Free of the PDF writer, so callers and tests can use them without loading it.
import type { CreditNoteRef, InvoiceItemRow, InvoiceRow } from '../core/types';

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
> &
  // Older callers and stored rows from before units existed carry none.
  Partial<Pick<InvoiceItemRow, 'unit'>>;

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
> &
  Partial<
    Pick<
      InvoiceRow,
      | 'biz_street'
      | 'biz_post_code'
      | 'biz_city'
      | 'biz_country'
      | 'client_street'
      | 'client_post_code'
      | 'client_city'
      | 'client_country'
      | 'client_vat_id'
      | 'buyer_reference'
      | 'order_reference'
    >
  > & {
    items: readonly PdfItem[];
    /** An invoice's credit notes' sum; absent reads as none. */
    credited?: number;
    /** On a credit note, the invoice it credits. */
    credited_invoice?: CreditNoteRef | null;
  };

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
  /**
   * The document's Cross Industry Invoice XML: when given, the PDF becomes a
   * Factur-X file (PDF/A-3b, fonts always embedded) carrying it.
   */
  facturx?: string;
}

/** Characters that no common file system accepts in a name (and path separators). */
// eslint-disable-next-line no-control-regex -- control characters are what it finds
const UNSAFE_FILE_CHARS = /[/\\:*?"<>|\u0000-\u001f]/g;

/** Enough of a client's name to recognise the file by, far inside the 255-byte name limit of file systems. */
export const FILE_CLIENT_MAX = 60;

/** At most `max` characters of a dash-separated name, ending at a whole word where there is one. */
function shortenAtWord(name: string, max: number): string {
  if (name.length <= max) return name;
  const cut = name.slice(0, max + 1);
  const lastDash = cut.lastIndexOf('-');
  return lastDash > 0 ? cut.slice(0, lastDash) : name.slice(0, max);
}

/**
 * A client's name as a file name shows it: runs of anything but ASCII letters
 * and digits become one "-", shortened at a word.
 */
export function fileNamePart(name: string | null | undefined): string {
  return shortenAtWord(
    String(name ?? '')
      .replace(/[^A-Za-z0-9]+/g, '-')
      .replace(/^-/, '')
      .replace(/-$/, ''),
    FILE_CLIENT_MAX,
  );
}

/** "Statement-Acme-Robotics-2026-01-01-2026-12-15.pdf". */
export function statementFileName(clientName: string, from: string, to: string): string {
  const client = fileNamePart(clientName);
  return `Statement${client === '' ? '' : `-${client}`}-${from}-${to}.pdf`;
}

export function pdfFileName(doc: Pick<InvoiceRow, 'number' | 'client_name'>): string {
  const client = fileNamePart(doc.client_name);
  // A number such as "2025/07" would otherwise be read by the save dialog as a folder.
  const number = String(doc.number ?? '').replace(UNSAFE_FILE_CHARS, '-');
  return `${number}${client === '' ? '' : `-${client}`}.pdf`;
}
