// Actions that take a document or a list out of the program: the PDF through the
// save dialog, prepared WhatsApp and e-mail messages, and CSV text. Nothing here
// sends anything itself; files and links go through the platform adapter.
import { AppError } from '../core/errors';
import { balanceDue, formatMoney } from '../core/money';
import { formatDate } from '../core/dates';
import type { EInvoiceSyntax, InvoiceDoc, InvoiceRow } from '../core/types';
import { einvoiceFile, offersEInvoice } from './einvoice';
import { getPlatform } from '../platform';
import { errorMessage, showToast } from '../shell/toast';
import { WHATSAPP_CHAT_BASE } from '../buildSettings';

type InvoicePdfModule = typeof import('./invoicePdf');
type PdfDocumentInput = import('./pdfDocument').PdfDocumentInput;

export const PDF_FILTER = { name: 'PDF', extensions: ['pdf'] };
export const CSV_FILTER = { name: 'CSV', extensions: ['csv'] };
export const XML_FILTER = { name: 'XML', extensions: ['xml'] };

let renderer: Promise<InvoicePdfModule> | null = null;

/**
 * The renderer and pdf-lib are a separate chunk, and the fonts chunks of their own,
 * fetched the first time a PDF may be wanted; the fonts are parsed as soon as the
 * renderer is there.
 */
function loadRenderer(): Promise<InvoicePdfModule> {
  if (!renderer) {
    renderer = import('./invoicePdf').then((module) => {
      void module.preparePdfFonts();
      return module;
    });
    // A failed chunk fetch (say, an interrupted load) must not stick: the next click retries.
    renderer.catch(() => {
      renderer = null;
    });
  }
  return renderer;
}

/** Runs `work` when the page has a moment to spare (at once where it cannot tell). */
function whenIdle(work: () => void): void {
  if (typeof requestIdleCallback === 'function') requestIdleCallback(work, { timeout: 2000 });
  else setTimeout(work, 0);
}

/**
 * Starts loading the PDF writer and its fonts in the background, so that a later
 * "Download PDF" does not wait for them. Given the document on screen, it is also
 * rendered once and thrown away when the page is idle: the first render of a session
 * costs several times a later one (the writer's code is compiled on first use, the
 * logo decoded), and this one is the likeliest to be asked for. A failure here is
 * silent: the click retries.
 */
export function preloadPdfWriter(doc?: PdfDocumentInput): void {
  loadRenderer()
    .then(async (module) => {
      await module.preparePdfFonts();
      if (doc) whenIdle(() => void module.buildInvoicePdf(doc).catch(() => undefined));
    })
    .catch(() => undefined);
}

/** What `downloadPdf` needs of the data service. */
export interface DocumentSource {
  getInvoice(id: string): Promise<InvoiceDoc | null | undefined>;
}

/** The file name part of a path, whichever separator the platform used. */
export function lastPathSegment(path: string): string {
  return path.slice(Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\')) + 1);
}

/**
 * `showGuestPostFields` may be the settings column as stored (1 or 0) or a flag.
 * With `embedEInvoice`, an issued invoice or credit note becomes a Factur-X PDF
 * carrying its e-invoice. Resolves with what the e-invoice still lacks, in plain
 * words, when that stopped the download (no file is written then); else empty.
 */
export async function downloadPdf(
  repo: DocumentSource,
  id: string,
  showGuestPostFields: boolean | number,
  embedEInvoice = false,
): Promise<string[]> {
  try {
    // Read afresh: a list row lacks the items, and the view's copy may be stale.
    const doc = await repo.getInvoice(id);
    if (!doc) throw new AppError('Invoice not found.');
    let facturx: string | undefined;
    if (embedEInvoice && offersEInvoice(doc)) {
      const file = einvoiceFile(doc, 'cii');
      if (!file.ok) return file.problems;
      facturx = file.xml;
    }
    const { buildInvoicePdf, pdfFileName } = await loadRenderer();
    const bytes = await buildInvoicePdf(doc, {
      showGuestPostFields: Boolean(showGuestPostFields),
      facturx,
    });
    const path = await getPlatform().saveFile(pdfFileName(doc), bytes, PDF_FILTER);
    if (path) showToast(`PDF saved: ${lastPathSegment(path)}`);
  } catch (error) {
    showToast(errorMessage(error), 'error');
  }
  return [];
}

/** "Download e-invoice (XML)": the same save path as the PDF; resolves as `downloadPdf` does. */
export async function downloadEInvoice(
  repo: DocumentSource,
  id: string,
  syntax: EInvoiceSyntax,
): Promise<string[]> {
  try {
    const doc = await repo.getInvoice(id);
    if (!doc) throw new AppError('Invoice not found.');
    const file = einvoiceFile(doc, syntax);
    if (!file.ok) return file.problems;
    const path = await getPlatform().saveFile(file.fileName, file.xml, XML_FILTER);
    if (path) showToast(`E-invoice saved: ${lastPathSegment(path)}`);
  } catch (error) {
    showToast(errorMessage(error), 'error');
  }
  return [];
}

type MessageDoc = Pick<
  InvoiceRow,
  | 'doc_type'
  | 'number'
  | 'issue_date'
  | 'due_date'
  | 'currency'
  | 'grand_total'
  | 'amount_paid'
  | 'client_name'
  | 'biz_name'
>;

export function shareMessage(doc: MessageDoc): string {
  const money = (x: number) => formatMoney(x, doc.currency);
  const lines = [`Hello ${doc.client_name},`, ''];
  if (doc.doc_type === 'quotation') {
    lines.push(`Please find quotation ${doc.number} for ${money(doc.grand_total)}.`);
  } else if (doc.doc_type === 'credit_note') {
    lines.push(`Please find credit note ${doc.number} dated ${formatDate(doc.issue_date)}.`);
    lines.push(`Credited: ${money(doc.grand_total)}`);
  } else {
    lines.push(`This is a reminder for invoice ${doc.number} dated ${formatDate(doc.issue_date)}.`);
    lines.push(`Total: ${money(doc.grand_total)}`);
    if (doc.amount_paid > 0) lines.push(`Paid: ${money(doc.amount_paid)}`);
    lines.push(`Balance due: ${money(balanceDue(doc))}`);
    if (doc.due_date) lines.push(`Due date: ${formatDate(doc.due_date)}`);
  }
  lines.push('', 'The PDF is attached. Thank you!', doc.biz_name ?? '');
  return lines.join('\n');
}

const LONE_SURROGATE = /[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g;

/**
 * Percent-encodes UTF-8 bytes, leaving letters, digits and - _ . ! ~ * ' ( ) as they
 * are: a space is %20, never "+", which mail programs would show literally. Half of
 * a surrogate pair would make the encoder throw, so it becomes U+FFFD first.
 */
export function encodeLinkValue(value: string): string {
  return encodeURIComponent(String(value ?? '').replace(LONE_SURROGATE, '\uFFFD'));
}

/** A chat with the phone number's digits, the text prepared. */
export function chatLink(phone: string, text: string): string {
  const digits = String(phone ?? '').replace(/[^0-9]/g, '');
  // The base may be configured with or without its closing slash.
  return `${WHATSAPP_CHAT_BASE.replace(/\/+$/, '')}/${digits}?text=${encodeLinkValue(text)}`;
}

export function mailLink(to: string, subject: string, body: string): string {
  return `mailto:${encodeLinkValue(to)}?subject=${encodeLinkValue(subject)}&body=${encodeLinkValue(body)}`;
}

export function whatsAppLink(doc: MessageDoc & Pick<InvoiceRow, 'client_phone'>): string {
  return chatLink(doc.client_phone, shareMessage(doc));
}

export function emailLink(doc: MessageDoc & Pick<InvoiceRow, 'client_email'>): string {
  const kind =
    doc.doc_type === 'quotation'
      ? 'Quotation'
      : doc.doc_type === 'credit_note'
        ? 'Credit note'
        : 'Invoice';
  return mailLink(
    doc.client_email,
    `${kind} ${doc.number} from ${doc.biz_name}`,
    shareMessage(doc),
  );
}

/** A link the system refuses to open is reported, instead of failing silently in a click handler. */
export async function openLink(link: string): Promise<void> {
  try {
    await getPlatform().openUrl(link);
  } catch (error) {
    showToast(errorMessage(error), 'error');
  }
}

export function sendWhatsApp(doc: MessageDoc & Pick<InvoiceRow, 'client_phone'>): Promise<void> {
  return openLink(whatsAppLink(doc));
}

export function sendEmail(doc: MessageDoc & Pick<InvoiceRow, 'client_email'>): Promise<void> {
  return openLink(emailLink(doc));
}

export type CsvCell = string | number | null | undefined;

function csvCell(cell: CsvCell): string {
  if (cell == null) return '';
  if (typeof cell === 'number') {
    // String() is the shortest text that reads back to the same double; a value that
    // is no number at all has no meaningful text in a spreadsheet.
    return Number.isFinite(cell) ? String(cell) : '';
  }
  const text = String(cell);
  // A bare CR is quoted too: spreadsheet programs and CSV readers take it as the
  // end of the record, which would shift every following cell.
  return /[",\n\r]/.test(text) ? `"${text.replace(/"/g, '""')}"` : text;
}

export function toCsv(rows: readonly (readonly CsvCell[])[]): string {
  return rows.map((row) => row.map(csvCell).join(',')).join('\r\n');
}
