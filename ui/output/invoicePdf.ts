// The invoice/quotation PDF. Only this module and its font and image helpers
// import pdf-lib, and it is itself only reached through a dynamic import, so the
// writer (a few hundred KiB) lands in its own chunk, fetched when a document view
// opens (see invoiceActions).
import { PDFDocument, rgb, type PDFImage, type PDFPage } from 'pdf-lib';
import { balanceDue, formatMoney, lineTotals, paymentStatus, roundMoney } from '../core/money';
import { formatDate } from '../core/dates';
import { shownAddress } from '../core/partyDetails';
import { MAKER_URL } from '../buildSettings';
import type { PdfDocumentInput, PdfFontKind, PdfItem, PdfOptions } from './pdfDocument';
import { embedPdfFonts, type PdfFaces } from './pdfFonts';
import { embedImage } from './pdfImages';
import { makeFacturX } from './facturx';
import { fitLine, sanitizePdfText, wrapText } from './pdfText';
import {
  closingRows,
  creditedInvoiceMeta,
  documentWords,
  type DocumentWords,
} from './documentWords';
import {
  ADDRESS_W,
  CELL_INSET,
  FAINT,
  INK,
  L,
  MUTED,
  PAGE_H,
  PAGE_SIZE,
  PAGE_W,
  R,
  RULE,
  STATUS_COLORS,
  T,
  TOP_BAR_H,
  TOTALS_X,
  W,
  pdfTemplate,
  type PdfTemplate,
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

const APP_NAME = 'Tarvelo Invoice Generator';

/** The maker's website name as the Creator entry shows it: the host of its address. */
function makerSiteName(): string {
  try {
    return new URL(MAKER_URL).host || MAKER_URL;
  } catch {
    return MAKER_URL;
  }
}

export async function embedLogo(
  pdf: PDFDocument,
  dataUrl: string | null | undefined,
): Promise<PDFImage | null> {
  return embedImage(pdf, dataUrl);
}

interface TextStyle {
  font?: 'regular' | 'bold';
  size?: number;
  color?: Rgb;
  align?: 'left' | 'right';
}

const color = (c: Rgb) => rgb(c[0] / 255, c[1] / 255, c[2] / 255);

/** Keeps the current page and the vertical cursor; every text passes through the sanitiser here. */
export class Pen {
  page!: PDFPage;
  cursor = T;

  constructor(
    readonly pdf: PDFDocument,
    readonly fonts: PdfFaces,
    readonly tpl: PdfTemplate,
  ) {}

  newPage(): void {
    this.page = this.pdf.addPage([PAGE_SIZE[0], PAGE_SIZE[1]]);
    if (this.tpl.topBar) this.rect(0, PAGE_H - TOP_BAR_H, PAGE_W, TOP_BAR_H, this.tpl.primary);
    this.cursor = T;
  }

  width(text: string, font: 'regular' | 'bold', size: number): number {
    const face = this.fonts[font];
    return face.widthOfTextAtSize(sanitizePdfText(text, face.canDraw), size);
  }

  text(value: string, x: number, y: number, style: TextStyle = {}): void {
    const face = this.fonts[style.font ?? 'regular'];
    const text = sanitizePdfText(value, face.canDraw);
    if (text === '') return;
    const size = style.size ?? 9.5;
    const left = style.align === 'right' ? x - face.widthOfTextAtSize(text, size) : x;
    this.page.drawText(text, {
      x: left,
      y,
      size,
      font: face.font,
      color: color(style.color ?? INK),
    });
  }

  rect(x: number, y: number, width: number, height: number, fill: Rgb): void {
    this.page.drawRectangle({ x, y, width, height, color: color(fill) });
  }

  line(x1: number, y1: number, x2: number, y2: number, thickness: number, stroke: Rgb): void {
    this.page.drawLine({
      start: { x: x1, y: y1 },
      end: { x: x2, y: y2 },
      thickness,
      color: color(stroke),
    });
  }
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

interface Column {
  label: string;
  width: number;
  align: 'left' | 'right';
  x: number;
}

function tableColumns(items: readonly PdfItem[]): { columns: Column[]; itemColumn: Column } {
  const showDiscount = items.some((it) => Number(it.discount) > 0);
  const showTax = items.some((it) => Number(it.tax_rate) > 0);
  const spec: [string, number, 'left' | 'right'][] = [
    ['#', 22, 'left'],
    ['Item', 0, 'left'],
    // Wider only when a line names its unit, so other documents keep their layout.
    ['Qty', items.some((it) => it.unit) ? 70 : 40, 'right'],
    ['Price', 72, 'right'],
  ];
  if (showDiscount) spec.push(['Discount', 58, 'right']);
  if (showTax) spec.push(['Tax', 40, 'right']);
  spec.push(['Amount', 82, 'right']);
  const fixed = spec.reduce((sum, [, width]) => sum + width, 0);
  let x = L;
  const columns = spec.map(([label, width, align]) => {
    const column = { label, width: width === 0 ? W - fixed : width, align, x };
    x += column.width;
    return column;
  });
  return { columns, itemColumn: columns[1] };
}

function drawTableHead(pen: Pen, columns: Column[]): void {
  const { tpl } = pen;
  const y = pen.cursor;
  if (tpl.headFill) pen.rect(L, y - 16, W, 22, tpl.headFill);
  else pen.line(L, y - 16, R, y - 16, tpl.headRule, tpl.primary);
  for (const col of columns) {
    const x = col.align === 'left' ? col.x + CELL_INSET : col.x + col.width - CELL_INSET;
    pen.text(col.label.toUpperCase(), x, y - 9, {
      font: 'bold',
      size: 7.5,
      color: tpl.headText,
      align: col.align,
    });
  }
  pen.cursor -= 26;
}

/** Lowest baseline allowed for item text before the table continues on a new page. */
const ITEMS_FLOOR = L + 60;
/** Lowest baseline for terms and notes text. */
const BLOCK_FLOOR = L + 30;

export async function buildInvoicePdf(
  doc: PdfDocumentInput,
  options: PdfOptions = {},
): Promise<Uint8Array> {
  const words = documentWords(doc.doc_type);
  const money = (x: number) => sanitizePdfText(formatMoney(x, doc.currency, true));
  const tpl = pdfTemplate(doc.template);

  const fontKind = options.facturx === undefined ? options.fonts : 'embedded';
  const pen = await startDocument(`${words.name} ${doc.number}`, doc.biz_name, tpl, fontKind);
  const { pdf, fonts } = pen;

  // 1. Business block, left column.
  const left = await drawBusiness(pen, {
    name: doc.biz_name,
    logo: doc.biz_logo,
    address: shownAddress(doc.biz_address, doc, 'biz_'),
    email: doc.biz_email,
    phone: doc.biz_phone,
    website: doc.biz_website,
    tax_id: doc.biz_tax_id,
  });

  // 2. Title block, right column.
  let right = T;
  pen.text(words.title, R, right - 24, {
    font: 'bold',
    size: 24,
    color: tpl.primary,
    align: 'right',
  });
  right -= 42;
  const meta: [string, string][] = [
    [words.numberLabel, doc.number],
    ['Date', formatDate(doc.issue_date)],
  ];
  if (doc.due_date) meta.push([words.dueLabel, formatDate(doc.due_date)]);
  for (const [label, value] of creditedInvoiceMeta(doc))
    meta.push([label, label === 'Invoice date' ? formatDate(value) : value]);
  for (const [label, value] of meta) {
    pen.text(value, R, right, { font: 'bold', align: 'right' });
    pen.text(label, R - 110, right, { color: MUTED, align: 'right' });
    right -= 14;
  }
  if (words.payable) {
    const status = paymentStatus(doc);
    const colors = STATUS_COLORS[status];
    const label = status.toUpperCase();
    const badgeW = pen.width(label, 'bold', 8.5) + 16;
    pen.rect(R - badgeW, right - 6, badgeW, 17, colors.fill);
    pen.text(label, R - badgeW + 8, right - 0.5, { font: 'bold', size: 8.5, color: colors.text });
    right -= 22;
  }

  // 3. Parties.
  pen.cursor = Math.min(left, right) - 22;
  pen.text(words.partyLabel.toUpperCase(), L, pen.cursor, { font: 'bold', size: 8, color: FAINT });
  pen.text(words.headlineLabel.toUpperCase(), R, pen.cursor, {
    font: 'bold',
    size: 8,
    color: FAINT,
    align: 'right',
  });
  pen.cursor -= 15;
  const headline = words.payable ? Math.max(0, balanceDue(doc)) : doc.grand_total;
  pen.text(money(headline), R, pen.cursor - 6, {
    font: 'bold',
    size: 18,
    color: tpl.primary,
    align: 'right',
  });
  // Wrapped within the client column, clear of the balance figure on the right.
  for (const line of wrapText(doc.client_name, fonts.bold, 11, ADDRESS_W).filter((l) => l !== '')) {
    pen.text(line, L, pen.cursor, { font: 'bold', size: 11 });
    pen.cursor -= 14;
  }
  const clientLines = [
    doc.client_company,
    ...wrapText(shownAddress(doc.client_address, doc, 'client_'), fonts.regular, 9, ADDRESS_W),
    doc.client_email,
    doc.client_phone,
    doc.client_vat_id ? `VAT ID: ${doc.client_vat_id}` : '',
    ...wrapText(
      doc.buyer_reference ? `Buyer reference: ${doc.buyer_reference}` : '',
      fonts.regular,
      9,
      ADDRESS_W,
    ),
    ...wrapText(
      doc.order_reference ? `Order reference: ${doc.order_reference}` : '',
      fonts.regular,
      9,
      ADDRESS_W,
    ),
  ];
  for (const line of clientLines) {
    if (!line || line.trim() === '') continue;
    pen.text(line, L, pen.cursor, { size: 9, color: MUTED });
    pen.cursor -= 12.5;
  }
  pen.cursor -= 16;

  // 4. Items table.
  drawItems(pen, doc, Boolean(options.showGuestPostFields), money);

  // 5. Totals, kept together on one page.
  drawTotals(pen, doc, words, money);

  // 6. Terms and notes.
  const blocks: [string, string][] = [];
  if (doc.terms) blocks.push([doc.doc_type === 'quotation' ? 'TERMS' : 'PAYMENT TERMS', doc.terms]);
  if (doc.notes) blocks.push(['NOTES', doc.notes]);
  for (const [label, text] of blocks)
    drawTextBlock(pen, label, wrapText(text, fonts.regular, 9, W));

  // 7. Closing line.
  if (pen.cursor < L + 50) pen.newPage();
  const closing = 'Thank you for your business!';
  const closingW = pen.width(closing, 'bold', 12);
  pen.text(closing, L + (W - closingW) / 2, Math.max(pen.cursor - 16, L + 26), {
    font: 'bold',
    size: 12,
    color: tpl.primary,
  });

  // 8. Footers, once the page count is known.
  drawFooters(pen, [doc.biz_name, doc.biz_website || doc.biz_email], doc.number);

  if (options.facturx !== undefined) await makeFacturX(pdf, options.facturx, new Date());
  return pdf.save();
}

/** A new document with its title and authorship entries, the fonts embedded and the first page begun. */
export async function startDocument(
  title: string,
  author: string,
  tpl: PdfTemplate,
  fontKind?: PdfFontKind,
): Promise<Pen> {
  const pdf = await PDFDocument.create();
  pdf.setTitle(title, { showInWindowTitleBar: true });
  pdf.setAuthor(author || APP_NAME);
  pdf.setCreator(`${APP_NAME} (${makerSiteName()})`);
  pdf.setProducer(`${APP_NAME} with pdf-lib`);
  const pen = new Pen(pdf, await embedPdfFonts(pdf, fontKind), tpl);
  pen.newPage();
  return pen;
}

/** The business's details as a document's head shows them. */
export interface BusinessBlock {
  name: string;
  logo: string;
  address: string;
  email: string;
  phone: string;
  website: string;
  tax_id: string;
}

/** Logo, name and contact lines down the left column; gives back the lowest line reached. */
export async function drawBusiness(pen: Pen, biz: BusinessBlock): Promise<number> {
  let left = T;
  const logo = await embedLogo(pen.pdf, biz.logo);
  if (logo) {
    const scale = Math.min(150 / logo.width, 52 / logo.height, 1);
    const h = logo.height * scale;
    pen.page.drawImage(logo, { x: L, y: left - h, width: logo.width * scale, height: h });
    left -= h + 12;
  }
  // A long name wraps within its column like the address under it, instead of
  // running into the title block.
  const nameLines = wrapText(biz.name, pen.fonts.bold, 13, ADDRESS_W).filter((line) => line !== '');
  nameLines.forEach((line, index) => {
    pen.text(line, L, left - 12, { font: 'bold', size: 13 });
    left -= index === nameLines.length - 1 ? 18 : 15.5;
  });
  const bizLines = [
    ...wrapText(biz.address, pen.fonts.regular, 9, ADDRESS_W),
    biz.email,
    biz.phone,
    biz.website,
    biz.tax_id ? `Tax ID: ${biz.tax_id}` : '',
  ];
  for (const line of bizLines) {
    if (!line || line.trim() === '') continue;
    pen.text(line, L, left - 10, { size: 9, color: MUTED });
    left -= 12.5;
  }
  return left;
}

/** Every page's footer, drawn once the page count is known: "<label>  ·  Page 1 of 2". */
export function drawFooters(pen: Pen, leftParts: readonly string[], label: string): void {
  const footerLeft = leftParts.filter((s) => s).join('  ·  ');
  const pages = pen.pdf.getPages();
  pages.forEach((page, index) => {
    pen.page = page;
    pen.line(L, 40, R, 40, 0.5, RULE);
    const footerRight = `${label}  ·  Page ${index + 1} of ${pages.length}`;
    // A long business name gives way to the page number rather than running over it.
    const room = W - pen.width(footerRight, 'regular', 8) - 16;
    pen.text(fitLine(footerLeft, pen.fonts.regular, 8, room), L, 26, { size: 8, color: FAINT });
    pen.text(footerRight, R, 26, { size: 8, color: FAINT, align: 'right' });
  });
}

function drawItems(
  pen: Pen,
  doc: PdfDocumentInput,
  showGuestPost: boolean,
  money: (x: number) => string,
): void {
  const { fonts } = pen;
  const { columns, itemColumn } = tableColumns(doc.items);
  const textW = itemColumn.width - 2 * CELL_INSET;
  const textX = itemColumn.x + CELL_INSET;
  // Room a row has on a page that holds nothing but the table head.
  const freshPageRoom = T - 26 - ITEMS_FLOOR;
  drawTableHead(pen, columns);

  doc.items.forEach((item, index) => {
    const lines: {
      text: string;
      font: 'regular' | 'bold';
      size: number;
      color: Rgb;
      step: number;
    }[] = [];
    for (const text of wrapText(item.name, fonts.bold, 9.5, textW))
      lines.push({ text, font: 'bold', size: 9.5, color: INK, step: 12 });
    if (item.description) {
      for (const text of wrapText(item.description, fonts.regular, 8.5, textW))
        lines.push({ text, font: 'regular', size: 8.5, color: MUTED, step: 11 });
    }
    if (showGuestPost) {
      const extras: [string, string][] = [
        ['Target URL: ', item.target_url],
        ['Anchor: ', item.anchor_text],
        ['Live link: ', item.live_link],
      ];
      for (const [prefix, value] of extras) {
        if (!value) continue;
        for (const text of wrapText(prefix + value, fonts.regular, 8, textW))
          lines.push({ text, font: 'regular', size: 8, color: FAINT, step: 10.5 });
      }
    }
    const rowH = lines.reduce((sum, l) => sum + l.step, 0) + 18;
    // A row taller than a whole page is split over pages instead of running off the paper;
    // it starts in place when at least its first lines fit.
    const oversized = rowH > freshPageRoom;
    if (oversized ? pen.cursor - 8 - 3 * 12 < ITEMS_FLOOR : pen.cursor - rowH < ITEMS_FLOOR) {
      pen.newPage();
      drawTableHead(pen, columns);
    }

    const top = pen.cursor;
    pen.text(String(index + 1), columns[0].x + CELL_INSET, top - 8, { size: 9, color: MUTED });
    const cells = itemCells(item, columns, money);
    cells.forEach(([x, text, bold]) =>
      pen.text(text, x, top - 8, { font: bold ? 'bold' : 'regular', size: 9, align: 'right' }),
    );

    let y = top - 8;
    for (const line of lines) {
      if (y < ITEMS_FLOOR) {
        pen.newPage();
        drawTableHead(pen, columns);
        y = pen.cursor - 8;
      }
      pen.text(line.text, textX, y, { font: line.font, size: line.size, color: line.color });
      y -= line.step;
    }
    // Same as top - rowH when the row stayed on one page.
    pen.cursor = y - 10;
    pen.line(L, pen.cursor + 2, R, pen.cursor + 2, 0.6, RULE);
  });
}

function itemCells(
  item: PdfItem,
  columns: Column[],
  money: (x: number) => string,
): [number, string, boolean][] {
  const totals = lineTotals(item);
  const discount = Number(item.discount);
  const taxRate = Number(item.tax_rate);
  const values: Record<string, [string, boolean]> = {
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
  return columns
    .filter((col) => col.label in values)
    .map((col) => [col.x + col.width - CELL_INSET, values[col.label][0], values[col.label][1]]);
}

/**
 * Room between the last totals row and the grand total's baseline beyond the
 * row step: the band (or rule) above the grand total then clears the row's
 * descenders by the same 6 pt or so the other blocks keep apart.
 */
const GRAND_CLEARANCE = 10;

function drawTotals(
  pen: Pen,
  doc: PdfDocumentInput,
  words: DocumentWords,
  money: (x: number) => string,
): void {
  const { tpl } = pen;
  const rows: [string, string][] = [['Subtotal', money(doc.subtotal)]];
  if (doc.discount_total > 0) rows.push(['Discount', `-${money(doc.discount_total)}`]);
  if (doc.tax_total > 0) rows.push([doc.tax_label || 'Tax', money(doc.tax_total)]);

  const closing = closingRows(doc);
  const needed =
    16 * rows.length + GRAND_CLEARANCE + 34 + 16 * closing.length + (closing.length > 0 ? 8 : 0);
  if (pen.cursor - needed < L + 40) pen.newPage();

  pen.cursor -= 12;
  for (const [label, value] of rows) {
    pen.text(label, TOTALS_X, pen.cursor, { color: MUTED });
    pen.text(value, R, pen.cursor, { align: 'right' });
    pen.cursor -= 16;
  }
  pen.cursor -= GRAND_CLEARANCE;
  if (tpl.grandFill) pen.rect(TOTALS_X - 8, pen.cursor - 9, 238, 26, tpl.grandFill);
  else pen.line(TOTALS_X, pen.cursor + 15, R, pen.cursor + 15, 1.2, tpl.grandText);
  const grand = { font: 'bold' as const, size: 11, color: tpl.grandText };
  pen.text(words.grandLabel, TOTALS_X, pen.cursor, grand);
  pen.text(money(doc.grand_total), tpl.grandFill ? R - 6 : R, pen.cursor, {
    ...grand,
    align: 'right',
  });
  pen.cursor -= 28;

  for (const row of closing) {
    const style = row.strong ? { font: 'bold' as const, size: 10.5 } : { color: MUTED };
    pen.text(row.label, TOTALS_X, pen.cursor, style);
    pen.text(
      money(row.amount),
      R,
      pen.cursor,
      row.strong ? { ...style, align: 'right' } : { align: 'right' },
    );
    pen.cursor -= 16;
  }
  pen.cursor -= 14;
}

function drawTextBlock(pen: Pen, label: string, lines: string[]): void {
  const height = 12 * lines.length + 20;
  const freshPageRoom = T - BLOCK_FLOOR;
  // A block that fits on a page moves there whole; a longer one starts here and
  // flows on over further pages rather than running off the bottom of the paper.
  const oversized = height > freshPageRoom;
  if (oversized ? pen.cursor - 13 - 3 * 12 < BLOCK_FLOOR : pen.cursor - height < BLOCK_FLOOR)
    pen.newPage();
  pen.text(label, L, pen.cursor, { font: 'bold', size: 8, color: FAINT });
  pen.cursor -= 13;
  for (const line of lines) {
    if (pen.cursor < BLOCK_FLOOR) pen.newPage();
    pen.text(line, L, pen.cursor, { size: 9, color: MUTED });
    pen.cursor -= 12;
  }
  pen.cursor -= 10;
}
