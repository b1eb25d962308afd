// A client's statement as a PDF: the invoice PDF's fonts, colours, margins and
// footer, with a table of movements and running balance, then the invoices
// still open. Reached only through a dynamic import, like the invoice PDF.
import { formatMoney } from '../core/money';
import { formatDate } from '../core/dates';
import { shownAddress, type AddressParts } from '../core/partyDetails';
import type { ClientStatement } from '../core/statement';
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
} from './pdfBlocks';
import { sanitizePdfText, wrapText } from './pdfText';
import {
  ADDRESS_W,
  CELL_INSET,
  CONTENT_BOTTOM,
  CONTENT_LEFT,
  CONTENT_RIGHT,
  CONTENT_WIDTH,
  MUTED,
  pdfTemplate,
} from './pdfTheme';

/** The structured address, shown when the free-text one is empty. */
type AddressPieces = Partial<Pick<AddressParts, 'street' | 'post_code' | 'city' | 'country'>>;

/** The business as the statement's head shows it, from the settings. */
export type StatementBusiness = BusinessBlock & AddressPieces & { template: string };

export interface StatementClient extends AddressPieces {
  name: string;
  company: string;
  address: string;
  email: string;
}

type Col = Pick<TableColumn, 'label' | 'align'> & { width: number };

const MOVEMENT_COLS: Col[] = [
  { label: 'Date', width: 74, align: 'left' },
  { label: 'Type', width: 74, align: 'left' },
  { label: 'Number', width: 86, align: 'left' },
  { label: 'Details', width: 0, align: 'left' },
  { label: 'Amount', width: 84, align: 'right' },
  { label: 'Balance', width: 84, align: 'right' },
];

const OPEN_COLS: Col[] = [
  { label: 'Invoice', width: 0, align: 'left' },
  { label: 'Date', width: 90, align: 'left' },
  { label: 'Due date', width: 90, align: 'left' },
  { label: 'Days overdue', width: 90, align: 'right' },
  { label: 'Balance', width: 96, align: 'right' },
];

/** The columns placed side by side; the one of zero width takes what the others leave. */
function layout(cols: Col[]): TableColumn[] {
  const fixed = cols.reduce((sum, c) => sum + c.width, 0);
  let x = CONTENT_LEFT;
  const lefts = cols.map((c) => {
    const at = x;
    x += c.width === 0 ? CONTENT_WIDTH - fixed : c.width;
    return at;
  });
  return cols.map((c, i) => ({
    label: c.label,
    align: c.align,
    left: lefts[i],
    right: i + 1 < lefts.length ? lefts[i + 1] : CONTENT_RIGHT,
  }));
}

const ROW_FLOOR = CONTENT_BOTTOM + 56;

/** A balance row (opening, closing) is set in bold; a movement or open invoice is not. */
type RowKind = 'entry' | 'balance';

/** One table row of cell texts; a new page repeats the head first. */
function tableRow(
  pen: Pen,
  columns: TableColumn[],
  cells: string[],
  kind: RowKind = 'entry',
): void {
  if (pen.cursor - 18 < ROW_FLOOR) {
    pen.newPage();
    drawTableHead(pen, columns);
  }
  const font = kind === 'balance' ? 'bold' : 'regular';
  cells.forEach((text, i) => {
    const column = columns[i];
    const room = column.right - column.left - 2 * CELL_INSET;
    const shown = wrapText(text, pen.fonts[font], 9, room)[0] ?? '';
    pen.text(shown, cellX(column), pen.cursor - 4, { size: 9, font, align: column.align });
  });
  pen.cursor -= 18;
  drawRowRule(pen, pen.cursor + 6);
}

export async function buildStatementPdf(
  statement: ClientStatement,
  business: StatementBusiness,
  client: StatementClient,
  today: string,
): Promise<Uint8Array> {
  const money = (x: number) => sanitizePdfText(formatMoney(x, statement.currency, true));
  const pen = await startDocument(
    `Statement ${client.name} ${statement.from} to ${statement.to}`,
    business.name,
    pdfTemplate(business.template),
  );

  const businessBottom = await drawBusiness(pen, {
    ...business,
    address: shownAddress(business.address, business),
  });
  const titleBottom = drawTitleBlock(pen, 'STATEMENT', [
    ['From', formatDate(statement.from)],
    ['To', formatDate(statement.to)],
    ['Currency', statement.currency],
    ['Date', formatDate(today)],
  ]);
  drawStatementClient(pen, client, Math.min(businessBottom, titleBottom), money(statement.closing));
  drawMovements(pen, statement, money);
  drawOpenInvoices(pen, statement, money);
  drawFooters(pen, [business.name, business.website || business.email], 'Statement');
  return pen.save();
}

/** The client on the left, the closing balance on the right. */
function drawStatementClient(
  pen: Pen,
  client: StatementClient,
  headBottom: number,
  closing: string,
): void {
  drawPartyLine(pen, headBottom, { party: 'Statement for', headline: 'Closing balance' }, closing);
  pen.text(client.name, CONTENT_LEFT, pen.cursor, { font: 'bold', size: 11 });
  pen.cursor -= 14;
  drawPartyDetails(pen, [
    client.company,
    ...wrapText(shownAddress(client.address, client), pen.fonts.regular, 9, ADDRESS_W),
    client.email,
  ]);
}

/** Movements with the running balance, between the opening and closing lines. */
function drawMovements(pen: Pen, statement: ClientStatement, money: (x: number) => string): void {
  const columns = layout(MOVEMENT_COLS);
  drawTableHead(pen, columns);
  const balanceRow = (date: string, label: string, amount: number) =>
    tableRow(pen, columns, [formatDate(date), '', '', label, '', money(amount)], 'balance');
  balanceRow(statement.from, 'Opening balance', statement.opening);
  for (const line of statement.lines) {
    tableRow(pen, columns, [
      formatDate(line.date),
      line.kind,
      line.number,
      line.detail,
      money(line.amount),
      money(line.balance),
    ]);
  }
  balanceRow(statement.to, 'Closing balance', statement.closing);
  pen.cursor -= 18;
}

/** The invoices still open at the end of the period. */
function drawOpenInvoices(
  pen: Pen,
  statement: ClientStatement,
  money: (x: number) => string,
): void {
  if (pen.cursor - 60 < ROW_FLOOR) pen.newPage();
  pen.text('OPEN INVOICES', CONTENT_LEFT, pen.cursor, BLOCK_LABEL);
  pen.cursor -= 12;
  if (statement.open.length === 0) {
    pen.text('No invoice is open.', CONTENT_LEFT, pen.cursor - 4, { size: 9, color: MUTED });
    pen.cursor -= 18;
    return;
  }
  const columns = layout(OPEN_COLS);
  drawTableHead(pen, columns);
  for (const item of statement.open) {
    tableRow(pen, columns, [
      item.number,
      formatDate(item.issue_date),
      formatDate(item.due_date),
      item.days_overdue > 0 ? String(item.days_overdue) : '-',
      money(item.balance),
    ]);
  }
}
