// The pen and the blocks the invoice and the statement PDFs share: the head with
// the business on the left and the title on the right, the party line under it,
// table heads and the page footers. Like the documents that use them, only
// reached through a dynamic import, so pdf-lib stays in its own chunk.
import { PDFDocument, rgb, type PDFFont, type PDFPage } from 'pdf-lib';
import { MAKER_URL } from '../buildSettings';
import type { PdfFontKind } from './pdfDocument';
import { embedPdfFonts, type PdfFaces } from './pdfFonts';
import { embedImage } from './pdfImages';
import { deferDeflating, savePdf } from './pdfSave';
import { fitLine, sanitizePdfText, wrapText } from './pdfText';
import {
  ADDRESS_W,
  CELL_INSET,
  CONTENT_LEFT,
  CONTENT_RIGHT,
  CONTENT_TOP,
  CONTENT_WIDTH,
  FAINT,
  INK,
  MUTED,
  PAGE_H,
  PAGE_SIZE,
  PAGE_W,
  RULE,
  TOP_BAR_H,
  type PdfTemplate,
  type Rgb,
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

export interface TextStyle {
  font?: 'regular' | 'bold';
  size?: number;
  color?: Rgb;
  align?: 'left' | 'right';
}

const color = (c: Rgb) => rgb(c[0] / 255, c[1] / 255, c[2] / 255);

/** Keeps the current page and the vertical cursor; every text passes through the sanitiser here. */
export class Pen {
  page!: PDFPage;
  cursor = CONTENT_TOP;
  /** The font each page draws with now. */
  private readonly pageFonts = new WeakMap<PDFPage, PDFFont>();

  constructor(
    readonly pdf: PDFDocument,
    readonly fonts: PdfFaces,
    readonly tpl: PdfTemplate,
  ) {}

  /** The finished document's bytes; nothing is drawn afterwards. */
  save(): Promise<Uint8Array> {
    return savePdf(this.pdf, [this.fonts.regular.font, this.fonts.bold.font]);
  }

  newPage(): void {
    this.page = this.pdf.addPage([PAGE_SIZE[0], PAGE_SIZE[1]]);
    if (this.tpl.topBar) this.rect(0, PAGE_H - TOP_BAR_H, PAGE_W, TOP_BAR_H, this.tpl.primary);
    this.cursor = CONTENT_TOP;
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
    // Given a font, pdf-lib's drawText switches the page to it and back, each switch a
    // new entry in the page's font resources (found by a scan of them all); switched
    // only when the face changes, a page names each face a few times instead.
    if (this.pageFonts.get(this.page) !== face.font) {
      this.page.setFont(face.font);
      this.pageFonts.set(this.page, face.font);
    }
    this.page.drawText(text, { x: left, y, size, color: color(style.color ?? INK) });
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

/** A new document with its title and authorship entries, the fonts embedded and the first page begun. */
export async function startDocument(
  title: string,
  author: string,
  tpl: PdfTemplate,
  fontKind?: PdfFontKind,
): Promise<Pen> {
  const pdf = await PDFDocument.create();
  deferDeflating(pdf);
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
  let left = CONTENT_TOP;
  const logo = await embedImage(pen.pdf, biz.logo);
  if (logo) {
    const scale = Math.min(150 / logo.width, 52 / logo.height, 1);
    const h = logo.height * scale;
    pen.page.drawImage(logo, {
      x: CONTENT_LEFT,
      y: left - h,
      width: logo.width * scale,
      height: h,
    });
    left -= h + 12;
  }
  // A long name wraps within its column like the address under it, instead of
  // running into the title block.
  const nameLines = wrapText(biz.name, pen.fonts.bold, 13, ADDRESS_W).filter((line) => line !== '');
  nameLines.forEach((line, index) => {
    pen.text(line, CONTENT_LEFT, left - 12, { font: 'bold', size: 13 });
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
    pen.text(line, CONTENT_LEFT, left - 10, { size: 9, color: MUTED });
    left -= 12.5;
  }
  return left;
}

/** How far left of the right edge the labels of the title block's rows end. */
const META_LABEL_OFFSET = 110;

/**
 * The big title at the top right with its label/value rows under it
 * ("Invoice No.  INV-0007"); gives back the baseline below the last row.
 */
export function drawTitleBlock(pen: Pen, title: string, rows: [string, string][]): number {
  let right = CONTENT_TOP;
  pen.text(title, CONTENT_RIGHT, right - 24, {
    font: 'bold',
    size: 24,
    color: pen.tpl.primary,
    align: 'right',
  });
  right -= 42;
  for (const [label, value] of rows) {
    pen.text(value, CONTENT_RIGHT, right, { font: 'bold', align: 'right' });
    pen.text(label, CONTENT_RIGHT - META_LABEL_OFFSET, right, { color: MUTED, align: 'right' });
    right -= 14;
  }
  return right;
}

/** The small faint capitals that head a block ("BILL TO", "NOTES"). */
export const BLOCK_LABEL: TextStyle = { font: 'bold', size: 8, color: FAINT };

/**
 * Below the head (whose lower end is `headBottom`): the party's label on the
 * left, the headline figure with its label on the right. Leaves the cursor on
 * the first line of the party's name.
 */
export function drawPartyLine(
  pen: Pen,
  headBottom: number,
  labels: { party: string; headline: string },
  headline: string,
): void {
  pen.cursor = headBottom - 22;
  pen.text(labels.party.toUpperCase(), CONTENT_LEFT, pen.cursor, BLOCK_LABEL);
  pen.text(labels.headline.toUpperCase(), CONTENT_RIGHT, pen.cursor, {
    ...BLOCK_LABEL,
    align: 'right',
  });
  pen.cursor -= 15;
  pen.text(headline, CONTENT_RIGHT, pen.cursor - 6, {
    font: 'bold',
    size: 18,
    color: pen.tpl.primary,
    align: 'right',
  });
}

/** Muted detail lines under a party's name, blank ones left out; the cursor ends below the last. */
export function drawPartyDetails(pen: Pen, lines: readonly string[]): void {
  for (const line of lines) {
    if (!line || line.trim() === '') continue;
    pen.text(line, CONTENT_LEFT, pen.cursor, { size: 9, color: MUTED });
    pen.cursor -= 12.5;
  }
  pen.cursor -= 16;
}

/** A table column between two x positions. */
export interface TableColumn {
  label: string;
  align: 'left' | 'right';
  left: number;
  right: number;
}

/** Where a cell's text is anchored: inset from the edge it is aligned to. */
export function cellX(column: TableColumn): number {
  return column.align === 'left' ? column.left + CELL_INSET : column.right - CELL_INSET;
}

/** The template's band (or rule) with the column labels in capitals; the cursor moves below it. */
export function drawTableHead(pen: Pen, columns: readonly TableColumn[]): void {
  const { tpl } = pen;
  const y = pen.cursor;
  if (tpl.headFill) pen.rect(CONTENT_LEFT, y - 16, CONTENT_WIDTH, 22, tpl.headFill);
  else pen.line(CONTENT_LEFT, y - 16, CONTENT_RIGHT, y - 16, tpl.headRule, tpl.primary);
  for (const column of columns) {
    pen.text(column.label.toUpperCase(), cellX(column), y - 9, {
      font: 'bold',
      size: 7.5,
      color: tpl.headText,
      align: column.align,
    });
  }
  pen.cursor -= 26;
}

/** The thin rule under a table row. */
export function drawRowRule(pen: Pen, y: number): void {
  pen.line(CONTENT_LEFT, y, CONTENT_RIGHT, y, 0.6, RULE);
}

const FOOTER_RULE_Y = 40;
const FOOTER_BASELINE = 26;

/** Every page's footer, drawn once the page count is known: "<label>  ·  Page 1 of 2". */
export function drawFooters(pen: Pen, leftParts: readonly string[], label: string): void {
  const footerLeft = leftParts.filter((s) => s).join('  ·  ');
  const pages = pen.pdf.getPages();
  pages.forEach((page, index) => {
    pen.page = page;
    pen.line(CONTENT_LEFT, FOOTER_RULE_Y, CONTENT_RIGHT, FOOTER_RULE_Y, 0.5, RULE);
    const footerRight = `${label}  ·  Page ${index + 1} of ${pages.length}`;
    // A long business name gives way to the page number rather than running over it.
    const room = CONTENT_WIDTH - pen.width(footerRight, 'regular', 8) - 16;
    const style = { size: 8, color: FAINT };
    pen.text(fitLine(footerLeft, pen.fonts.regular, 8, room), CONTENT_LEFT, FOOTER_BASELINE, style);
    pen.text(footerRight, CONTENT_RIGHT, FOOTER_BASELINE, { ...style, align: 'right' });
  });
}

/**
 * Whether a block `height` tall starts on a fresh page. One that fits on a page
 * (`pageRoom`) moves there whole; a taller one starts where it is when its first
 * three lines (below `lead`) fit above `floor`, and flows on over further pages
 * rather than running off the bottom of the paper.
 */
export function startsOnFreshPage(
  cursor: number,
  block: { height: number; lead: number },
  pageRoom: number,
  floor: number,
): boolean {
  const oversized = block.height > pageRoom;
  return oversized ? cursor - block.lead - 3 * 12 < floor : cursor - block.height < floor;
}
