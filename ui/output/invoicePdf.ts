// The invoice/quotation PDF. Only this module and its font, image and block
// helpers import pdf-lib, and it is itself only reached through a dynamic import,
// so the writer (a few hundred KiB) lands in its own chunk, fetched when a
// document view opens (see invoiceActions).
import { balanceDue, formatMoney, lineTotals, paymentStatus, roundMoney } from '../core/money';
import { formatDate } from '../core/dates';
import { shownAddress } from '../core/partyDetails';
import type { PdfDocumentInput, PdfItem, PdfOptions } from './pdfDocument';
import { makeFacturX } from './facturx';
import { sanitizePdfText, wrapText } from './pdfText';
import {
  closingRows,
  creditedInvoiceMeta,
  documentWords,
  type DocumentWords,
} from './documentWords';
import {
  BLOCK_LABEL,
  type BusinessBlock,
  type Pen,
  type TableColumn,
  cellX,
  drawBusiness,
  drawFooters,
  drawPartyDetails,
  drawPartyLine,
  drawRowRule,
  drawTableHead,
  drawTitleBlock,
  startDocument,
  startsOnFreshPage,
} from './pdfBlocks';
import {
  ADDRESS_W,
  CELL_INSET,
  CONTENT_BOTTOM,
  CONTENT_LEFT,
  CONTENT_RIGHT,
  CONTENT_TOP,
  CONTENT_WIDTH,
  FAINT,
  INK,
  MUTED,
  STATUS_COLORS,
  TOTALS_X,
  pdfTemplate,
  type Rgb,
} from './pdfTheme';

export { sanitizePdfText, wrapText } from './pdfText';
export { pdfFileName, type PdfDocumentInput, type PdfOptions } from './pdfDocument';
export { preparePdfFonts } from './pdfFonts';
export {
  PAGE_SIZE,
  MARGIN,
  INK,
  MUTED,
  FAINT,
  RULE,
  PDF_TEMPLATES,
  STATUS_COLORS,
} from './pdfTheme';

/** What every step of an invoice's layout reads. */
interface InvoiceSheet {
  pen: Pen;
  doc: PdfDocumentInput;
  words: DocumentWords;
  /** An amount in the document's currency, as the PDF's fonts can draw it. */
  money: (x: number) => string;
}

export async function buildInvoicePdf(
  doc: PdfDocumentInput,
  options: PdfOptions = {},
): Promise<Uint8Array> {
  const words = documentWords(doc.doc_type);
  const money = (x: number) => sanitizePdfText(formatMoney(x, doc.currency, true));
  const fontKind = options.facturx === undefined ? options.fonts : 'embedded';
  const tpl = pdfTemplate(doc.template);
  const pen = await startDocument(`${words.name} ${doc.number}`, doc.biz_name, tpl, fontKind);
  const sheet: InvoiceSheet = { pen, doc, words, money };

  const businessBottom = await drawBusiness(pen, sellerBlock(doc));
  const titleBottom = drawInvoiceTitle(sheet);
  drawClient(sheet, Math.min(businessBottom, titleBottom));
  drawItems(sheet, options);
  drawTotals(sheet);
  drawTermsAndNotes(sheet);
  drawClosingLine(pen);
  drawFooters(pen, [doc.biz_name, doc.biz_website || doc.biz_email], doc.number);

  if (options.facturx !== undefined) await makeFacturX(pen.pdf, options.facturx, new Date());
  return pen.save();
}

function sellerBlock(doc: PdfDocumentInput): BusinessBlock {
  return {
    name: doc.biz_name,
    logo: doc.biz_logo,
    address: shownAddress(doc.biz_address, doc, 'biz_'),
    email: doc.biz_email,
    phone: doc.biz_phone,
    website: doc.biz_website,
    tax_id: doc.biz_tax_id,
  };
}

/** Title, number and dates on the right, then the payment badge where the document is payable. */
function drawInvoiceTitle({ pen, doc, words }: InvoiceSheet): number {
  const meta: [string, string][] = [
    [words.numberLabel, doc.number],
    ['Date', formatDate(doc.issue_date)],
  ];
  if (doc.due_date) meta.push([words.dueLabel, formatDate(doc.due_date)]);
  for (const [label, value] of creditedInvoiceMeta(doc))
    meta.push([label, label === 'Invoice date' ? formatDate(value) : value]);
  const bottom = drawTitleBlock(pen, words.title, meta);
  return words.payable ? drawStatusBadge(pen, paymentStatus(doc), bottom) : bottom;
}

function drawStatusBadge(pen: Pen, status: string, y: number): number {
  const colors = STATUS_COLORS[status];
  const label = status.toUpperCase();
  const badgeW = pen.width(label, 'bold', 8.5) + 16;
  pen.rect(CONTENT_RIGHT - badgeW, y - 6, badgeW, 17, colors.fill);
  pen.text(label, CONTENT_RIGHT - badgeW + 8, y - 0.5, {
    font: 'bold',
    size: 8.5,
    color: colors.text,
  });
  return y - 22;
}

/** The client on the left, the balance due (or total) on the right. */
function drawClient({ pen, doc, words, money }: InvoiceSheet, headBottom: number): void {
  const { fonts } = pen;
  const headline = words.payable ? Math.max(0, balanceDue(doc)) : doc.grand_total;
  drawPartyLine(
    pen,
    headBottom,
    { party: words.partyLabel, headline: words.headlineLabel },
    money(headline),
  );
  // Wrapped within the client column, clear of the balance figure on the right.
  for (const line of wrapText(doc.client_name, fonts.bold, 11, ADDRESS_W).filter((l) => l !== '')) {
    pen.text(line, CONTENT_LEFT, pen.cursor, { font: 'bold', size: 11 });
    pen.cursor -= 14;
  }
  const wrapped = (text: string) => wrapText(text, fonts.regular, 9, ADDRESS_W);
  drawPartyDetails(pen, [
    doc.client_company,
    ...wrapped(shownAddress(doc.client_address, doc, 'client_')),
    doc.client_email,
    doc.client_phone,
    doc.client_vat_id ? `VAT ID: ${doc.client_vat_id}` : '',
    ...wrapped(doc.buyer_reference ? `Buyer reference: ${doc.buyer_reference}` : ''),
    ...wrapped(doc.order_reference ? `Order reference: ${doc.order_reference}` : ''),
  ]);
}

/** The quantity with its unit where the line has one: "1 hour", "2.5 days". */
function quantityText(item: PdfItem): string {
  const quantity = shortNumber(Number(item.quantity));
  if (!item.unit) return quantity;
  return `${quantity} ${item.unit}${Number(item.quantity) === 1 ? '' : 's'}`;
}

/** 1 -> "1", 2.5 -> "2.5", 1.257 -> "1.26". */
function shortNumber(value: number): string {
  return String(roundMoney(value));
}

type ColumnName = 'Number' | 'Item' | 'Qty' | 'Price' | 'Discount' | 'Tax' | 'Amount';

interface ItemColumn extends TableColumn {
  name: ColumnName;
  width: number;
}

function tableColumns(items: readonly PdfItem[]): ItemColumn[] {
  const showDiscount = items.some((it) => Number(it.discount) > 0);
  const showTax = items.some((it) => Number(it.tax_rate) > 0);
  const spec: [ColumnName, string, number, 'left' | 'right'][] = [
    ['Number', '#', 22, 'left'],
    ['Item', 'Item', 0, 'left'],
    // Wider only when a line names its unit, so other documents keep their layout.
    ['Qty', 'Qty', items.some((it) => it.unit) ? 70 : 40, 'right'],
    ['Price', 'Price', 72, 'right'],
  ];
  if (showDiscount) spec.push(['Discount', 'Discount', 58, 'right']);
  if (showTax) spec.push(['Tax', 'Tax', 40, 'right']);
  spec.push(['Amount', 'Amount', 82, 'right']);
  const fixed = spec.reduce((sum, [, , width]) => sum + width, 0);
  let x = CONTENT_LEFT;
  return spec.map(([name, label, fixedWidth, align]) => {
    const width = fixedWidth === 0 ? CONTENT_WIDTH - fixed : fixedWidth;
    const column = { name, label, width, align, left: x, right: x + width };
    x += width;
    return column;
  });
}

/** Lowest baseline allowed for item text before the table continues on a new page. */
const ITEMS_FLOOR = CONTENT_BOTTOM + 60;
/** Lowest baseline for terms and notes text. */
const BLOCK_FLOOR = CONTENT_BOTTOM + 30;

/** One printed line of an item's description cell. */
interface CellLine {
  text: string;
  font: 'regular' | 'bold';
  size: number;
  color: Rgb;
  /** Drop to the next line's baseline. */
  step: number;
}

/** The item's name, description and, where asked for, its guest-post fields, wrapped to the cell. */
function itemLines(
  pen: Pen,
  item: PdfItem,
  width: number,
  { showGuestPostFields }: PdfOptions,
): CellLine[] {
  const { fonts } = pen;
  const lines: CellLine[] = [];
  for (const text of wrapText(item.name, fonts.bold, 9.5, width))
    lines.push({ text, font: 'bold', size: 9.5, color: INK, step: 12 });
  if (item.description) {
    for (const text of wrapText(item.description, fonts.regular, 8.5, width))
      lines.push({ text, font: 'regular', size: 8.5, color: MUTED, step: 11 });
  }
  if (!showGuestPostFields) return lines;
  const extras: [string, string][] = [
    ['Target URL: ', item.target_url],
    ['Anchor: ', item.anchor_text],
    ['Live link: ', item.live_link],
  ];
  for (const [prefix, value] of extras) {
    if (!value) continue;
    for (const text of wrapText(prefix + value, fonts.regular, 8, width))
      lines.push({ text, font: 'regular', size: 8, color: FAINT, step: 10.5 });
  }
  return lines;
}

function drawItems({ pen, doc, money }: InvoiceSheet, options: PdfOptions): void {
  const columns = tableColumns(doc.items);
  const itemColumn = columns[1];
  const textW = itemColumn.width - 2 * CELL_INSET;
  const textX = itemColumn.left + CELL_INSET;
  // Room a row has on a page that holds nothing but the table head.
  const freshPageRoom = CONTENT_TOP - 26 - ITEMS_FLOOR;
  const continueOnNewPage = () => {
    pen.newPage();
    drawTableHead(pen, columns);
  };
  drawTableHead(pen, columns);

  doc.items.forEach((item, index) => {
    const lines = itemLines(pen, item, textW, options);
    const rowH = lines.reduce((sum, l) => sum + l.step, 0) + 18;
    // A row taller than a whole page is split over pages instead of running off the paper.
    if (startsOnFreshPage(pen.cursor, { height: rowH, lead: 8 }, freshPageRoom, ITEMS_FLOOR))
      continueOnNewPage();

    const top = pen.cursor;
    pen.text(String(index + 1), columns[0].left + CELL_INSET, top - 8, { size: 9, color: MUTED });
    for (const [x, text, bold] of itemCells(item, columns, money))
      pen.text(text, x, top - 8, { font: bold ? 'bold' : 'regular', size: 9, align: 'right' });

    let y = top - 8;
    for (const line of lines) {
      if (y < ITEMS_FLOOR) {
        continueOnNewPage();
        y = pen.cursor - 8;
      }
      pen.text(line.text, textX, y, { font: line.font, size: line.size, color: line.color });
      y -= line.step;
    }
    // Same as top - rowH when the row stayed on one page.
    pen.cursor = y - 10;
    drawRowRule(pen, pen.cursor + 2);
  });
}

function itemCells(
  item: PdfItem,
  columns: ItemColumn[],
  money: (x: number) => string,
): [number, string, boolean][] {
  const totals = lineTotals(item);
  const discount = Number(item.discount);
  const taxRate = Number(item.tax_rate);
  const values: Partial<Record<ColumnName, [string, boolean]>> = {
    Qty: [quantityText(item), false],
    Price: [money(Number(item.unit_price)), false],
    Discount: [
      discount > 0
        ? item.discount_type === 'percent'
          ? `${shortNumber(discount)}%`
          : money(totals.discount)
        : '-',
      false,
    ],
    Tax: [taxRate > 0 ? `${shortNumber(taxRate)}%` : '-', false],
    Amount: [money(totals.net), true],
  };
  return columns.flatMap((col) => {
    const value = values[col.name];
    return value ? [[cellX(col), value[0], value[1]] as [number, string, boolean]] : [];
  });
}

/**
 * Room between the last totals row and the grand total's baseline beyond the
 * row step: the band (or rule) above the grand total then clears the row's
 * descenders by the same 6 pt or so the other blocks keep apart.
 */
const GRAND_CLEARANCE = 10;

/** Subtotal, discount and tax, the grand total, then paid, credited and balance: kept on one page. */
function drawTotals({ pen, doc, words, money }: InvoiceSheet): void {
  const { tpl } = pen;
  const rows: [string, string][] = [['Subtotal', money(doc.subtotal)]];
  if (doc.discount_total > 0) rows.push(['Discount', `-${money(doc.discount_total)}`]);
  if (doc.tax_total > 0) rows.push([doc.tax_label || 'Tax', money(doc.tax_total)]);

  const closing = closingRows(doc);
  const needed =
    16 * rows.length + GRAND_CLEARANCE + 34 + 16 * closing.length + (closing.length > 0 ? 8 : 0);
  if (pen.cursor - needed < CONTENT_BOTTOM + 40) pen.newPage();

  pen.cursor -= 12;
  for (const [label, value] of rows) {
    pen.text(label, TOTALS_X, pen.cursor, { color: MUTED });
    pen.text(value, CONTENT_RIGHT, pen.cursor, { align: 'right' });
    pen.cursor -= 16;
  }
  pen.cursor -= GRAND_CLEARANCE;
  if (tpl.grandFill) pen.rect(TOTALS_X - 8, pen.cursor - 9, 238, 26, tpl.grandFill);
  else pen.line(TOTALS_X, pen.cursor + 15, CONTENT_RIGHT, pen.cursor + 15, 1.2, tpl.grandText);
  const grand = { font: 'bold' as const, size: 11, color: tpl.grandText };
  pen.text(words.grandLabel, TOTALS_X, pen.cursor, grand);
  pen.text(money(doc.grand_total), tpl.grandFill ? CONTENT_RIGHT - 6 : CONTENT_RIGHT, pen.cursor, {
    ...grand,
    align: 'right',
  });
  pen.cursor -= 28;

  for (const row of closing) {
    const style = row.strong ? { font: 'bold' as const, size: 10.5 } : { color: MUTED };
    pen.text(row.label, TOTALS_X, pen.cursor, style);
    pen.text(
      money(row.amount),
      CONTENT_RIGHT,
      pen.cursor,
      row.strong ? { ...style, align: 'right' } : { align: 'right' },
    );
    pen.cursor -= 16;
  }
  pen.cursor -= 14;
}

function drawTermsAndNotes({ pen, doc }: InvoiceSheet): void {
  const blocks: [string, string][] = [];
  if (doc.terms) blocks.push([doc.doc_type === 'quotation' ? 'TERMS' : 'PAYMENT TERMS', doc.terms]);
  if (doc.notes) blocks.push(['NOTES', doc.notes]);
  for (const [label, text] of blocks)
    drawTextBlock(pen, label, wrapText(text, pen.fonts.regular, 9, CONTENT_WIDTH));
}

function drawTextBlock(pen: Pen, label: string, lines: string[]): void {
  const height = 12 * lines.length + 20;
  if (startsOnFreshPage(pen.cursor, { height, lead: 13 }, CONTENT_TOP - BLOCK_FLOOR, BLOCK_FLOOR))
    pen.newPage();
  pen.text(label, CONTENT_LEFT, pen.cursor, BLOCK_LABEL);
  pen.cursor -= 13;
  for (const line of lines) {
    if (pen.cursor < BLOCK_FLOOR) pen.newPage();
    pen.text(line, CONTENT_LEFT, pen.cursor, { size: 9, color: MUTED });
    pen.cursor -= 12;
  }
  pen.cursor -= 10;
}

function drawClosingLine(pen: Pen): void {
  if (pen.cursor < CONTENT_BOTTOM + 50) pen.newPage();
  const closing = 'Thank you for your business!';
  const closingW = pen.width(closing, 'bold', 12);
  const x = CONTENT_LEFT + (CONTENT_WIDTH - closingW) / 2;
  pen.text(closing, x, Math.max(pen.cursor - 16, CONTENT_BOTTOM + 26), {
    font: 'bold',
    size: 12,
    color: pen.tpl.primary,
  });
}
