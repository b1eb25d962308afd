// A client's statement as a PDF: the invoice PDF's fonts, colours, margins and
// footer, with a table of movements and running balance, then the invoices
// still open. Reached only through a dynamic import, like the invoice PDF.
import { formatMoney } from '../core/money';
import { formatDate } from '../core/dates';
import { shownAddress, type AddressParts } from '../core/partyDetails';
import type { ClientStatement } from '../core/statement';
import {
  type BusinessBlock,
  type Pen,
  drawBusiness,
  drawFooters,
  startDocument,
} from './invoicePdf';
import { sanitizePdfText, wrapText } from './pdfText';
import { ADDRESS_W, CELL_INSET, FAINT, L, MUTED, R, RULE, T, W, pdfTemplate } from './pdfTheme';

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

interface Col {
  label: string;
  width: number;
  align: 'left' | 'right';
}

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

/** Left edges of columns whose zero width takes what the others leave. */
function layout(cols: Col[]): number[] {
  const fixed = cols.reduce((sum, c) => sum + c.width, 0);
  let x = L;
  return cols.map((c) => {
    const at = x;
    x += c.width === 0 ? W - fixed : c.width;
    return at;
  });
}

const ROW_FLOOR = L + 56;

function tableHead(pen: Pen, cols: Col[], xs: number[]): void {
  const { tpl } = pen;
  const y = pen.cursor;
  if (tpl.headFill) pen.rect(L, y - 16, W, 22, tpl.headFill);
  else pen.line(L, y - 16, R, y - 16, tpl.headRule, tpl.primary);
  cols.forEach((c, i) => {
    const right = i + 1 < xs.length ? xs[i + 1] : R;
    const x = c.align === 'left' ? xs[i] + CELL_INSET : right - CELL_INSET;
    pen.text(c.label.toUpperCase(), x, y - 9, {
      font: 'bold',
      size: 7.5,
      color: tpl.headText,
      align: c.align,
    });
  });
  pen.cursor -= 26;
}

/** One table row of cell texts; a new page repeats the head first. */
function tableRow(pen: Pen, cols: Col[], xs: number[], cells: string[], bold = false): void {
  if (pen.cursor - 18 < ROW_FLOOR) {
    pen.newPage();
    tableHead(pen, cols, xs);
  }
  cells.forEach((text, i) => {
    const c = cols[i];
    const right = i + 1 < xs.length ? xs[i + 1] : R;
    const x = c.align === 'left' ? xs[i] + CELL_INSET : right - CELL_INSET;
    const room = right - xs[i] - 2 * CELL_INSET;
    const shown = wrapText(text, pen.fonts[bold ? 'bold' : 'regular'], 9, room)[0] ?? '';
    pen.text(shown, x, pen.cursor - 4, {
      size: 9,
      font: bold ? 'bold' : 'regular',
      align: c.align,
    });
  });
  pen.cursor -= 18;
  pen.line(L, pen.cursor + 6, R, pen.cursor + 6, 0.6, RULE);
}

export async function buildStatementPdf(
  statement: ClientStatement,
  business: StatementBusiness,
  client: StatementClient,
  today: string,
): Promise<Uint8Array> {
  const money = (x: number) => sanitizePdfText(formatMoney(x, statement.currency, true));
  const tpl = pdfTemplate(business.template);
  const pen = await startDocument(
    `Statement ${client.name} ${statement.from} to ${statement.to}`,
    business.name,
    tpl,
  );
  const { fonts } = pen;

  // Business, left; title and period, right.
  const left = await drawBusiness(pen, {
    ...business,
    address: shownAddress(business.address, business),
  });
  let right = T;
  pen.text('STATEMENT', R, right - 24, {
    font: 'bold',
    size: 24,
    color: tpl.primary,
    align: 'right',
  });
  right -= 42;
  const meta: [string, string][] = [
    ['From', formatDate(statement.from)],
    ['To', formatDate(statement.to)],
    ['Currency', statement.currency],
    ['Date', formatDate(today)],
  ];
  for (const [label, value] of meta) {
    pen.text(value, R, right, { font: 'bold', align: 'right' });
    pen.text(label, R - 110, right, { color: MUTED, align: 'right' });
    right -= 14;
  }

  // Client and the closing balance.
  pen.cursor = Math.min(left, right) - 22;
  pen.text('STATEMENT FOR', L, pen.cursor, { font: 'bold', size: 8, color: FAINT });
  pen.text('CLOSING BALANCE', R, pen.cursor, {
    font: 'bold',
    size: 8,
    color: FAINT,
    align: 'right',
  });
  pen.cursor -= 15;
  pen.text(money(statement.closing), R, pen.cursor - 6, {
    font: 'bold',
    size: 18,
    color: tpl.primary,
    align: 'right',
  });
  pen.text(client.name, L, pen.cursor, { font: 'bold', size: 11 });
  pen.cursor -= 14;
  for (const line of [
    client.company,
    ...wrapText(shownAddress(client.address, client), fonts.regular, 9, ADDRESS_W),
    client.email,
  ]) {
    if (!line || line.trim() === '') continue;
    pen.text(line, L, pen.cursor, { size: 9, color: MUTED });
    pen.cursor -= 12.5;
  }
  pen.cursor -= 16;

  // Movements with the running balance, between the opening and closing lines.
  const xs = layout(MOVEMENT_COLS);
  tableHead(pen, MOVEMENT_COLS, xs);
  tableRow(
    pen,
    MOVEMENT_COLS,
    xs,
    [formatDate(statement.from), '', '', 'Opening balance', '', money(statement.opening)],
    true,
  );
  for (const line of statement.lines) {
    tableRow(pen, MOVEMENT_COLS, xs, [
      formatDate(line.date),
      line.kind,
      line.number,
      line.detail,
      money(line.amount),
      money(line.balance),
    ]);
  }
  tableRow(
    pen,
    MOVEMENT_COLS,
    xs,
    [formatDate(statement.to), '', '', 'Closing balance', '', money(statement.closing)],
    true,
  );
  pen.cursor -= 18;

  // The invoices still open at the end of the period.
  if (pen.cursor - 60 < ROW_FLOOR) pen.newPage();
  pen.text('OPEN INVOICES', L, pen.cursor, { font: 'bold', size: 8, color: FAINT });
  pen.cursor -= 12;
  if (statement.open.length === 0) {
    pen.text('No invoice is open.', L, pen.cursor - 4, { size: 9, color: MUTED });
    pen.cursor -= 18;
  } else {
    const ox = layout(OPEN_COLS);
    tableHead(pen, OPEN_COLS, ox);
    for (const item of statement.open) {
      tableRow(pen, OPEN_COLS, ox, [
        item.number,
        formatDate(item.issue_date),
        formatDate(item.due_date),
        item.days_overdue > 0 ? String(item.days_overdue) : '-',
        money(item.balance),
      ]);
    }
  }

  drawFooters(pen, [business.name, business.website || business.email], 'Statement');
  return pen.pdf.save();
}
