import { memo } from 'react';
import type { DocType, DocumentListRow } from '../../core';
import { DocumentRow, SHORT_NUMBER, rowTexts } from './DocumentRow';
import { SpacerRow, useRowWindow, type RowWindowShape } from './rowWindow';

export interface DocumentTableProps {
  rows: DocumentListRow[];
  docType: DocType;
  today: string;
  onDuplicate: (row: DocumentListRow) => void;
  onDownload: (row: DocumentListRow) => void;
  onDelete: (row: DocumentListRow) => void;
  /** Document numbers by id, for the invoice each credit note credits. */
  numbers?: ReadonlyMap<string, string>;
}

/**
 * A search redraws every drawn row, so only the rows near the view are drawn,
 * however short the list: a page of 50 shows about a dozen at a time, and a
 * search that clears the box draws a row or two more than the one before it.
 * Rows are at least 48 px high (their buttons and padding), so the first
 * drawing before any measure covers the view without many to spare.
 */
const DOCUMENT_WINDOW: RowWindowShape = { whole: 0, overscan: 4, ahead: 1, lowestRow: 48 };

/** Each different text once, one a line. */
const lines = (texts: string[]) => [...new Set(texts)].join('\n');

/**
 * The texts of every row, in cells of no height, while some rows are not
 * drawn: a table sizes its columns by their widest texts, so the columns stay
 * as wide as with every row drawn. It holds the drawn rows' texts too, so
 * scrolling, which changes which rows are drawn, leaves it as it is.
 */
const ColumnSizer = memo(function ColumnSizer({
  rows,
  kind,
  today,
  numbers,
}: {
  rows: DocumentListRow[];
  kind: DocType;
  today: string;
  numbers?: ReadonlyMap<string, string>;
}) {
  if (rows.length === 0) return null;
  const texts = rows.map((row) =>
    rowTexts(
      row,
      kind,
      today,
      kind === 'credit_note' ? numbers?.get(row.credit_of ?? '') : undefined,
    ),
  );
  const long = rows.filter((row) => row.number.length > SHORT_NUMBER);
  const companies = lines(rows.map((row) => row.client_company ?? '').filter(Boolean));
  return (
    <tr aria-hidden="true" className="row-sizer">
      <td className="cell-strong">
        <div className="row-sizer-box">
          {lines(rows.filter((row) => row.number.length <= SHORT_NUMBER).map((row) => row.number))}
          {long.length > 0 ? (
            <div className="cell-number">{lines(long.map((row) => row.number))}</div>
          ) : null}
        </div>
      </td>
      <td className="cell-client">
        <div className="row-sizer-box">
          <div>{lines(rows.map((row) => row.client_name))}</div>
          {companies ? <div className="cell-sub">{companies}</div> : null}
        </div>
      </td>
      <td className="muted hide-narrow cell-date">
        <div className="row-sizer-box">{lines(texts.map((t) => t.date))}</div>
      </td>
      <td className="muted hide-narrow cell-date">
        <div className="row-sizer-box">{lines(texts.map((t) => t.due))}</div>
      </td>
      <td>
        <div className="row-sizer-box">
          <span className="badge">{lines(texts.map((t) => t.status))}</span>
        </div>
      </td>
      <td className="table-money cell-strong">
        <div className="row-sizer-box">{lines(texts.map((t) => t.total))}</div>
      </td>
      {kind === 'invoice' ? (
        <td className="table-money hide-narrow">
          <div className="row-sizer-box">{lines(texts.map((t) => t.balance))}</div>
        </td>
      ) : null}
      <td className="cell-actions" />
    </tr>
  );
});

/** Drawn again only when its rows or handlers change, not on every key typed in the search. */
export const DocumentTable = memo(function DocumentTable({
  rows,
  docType,
  today,
  onDuplicate,
  onDownload,
  onDelete,
  numbers,
}: DocumentTableProps) {
  const invoices = docType === 'invoice';
  const credits = docType === 'credit_note';
  const view = useRowWindow(rows.length, DOCUMENT_WINDOW);
  const columns = invoices ? 8 : 7;
  return (
    <div className="table-wrap">
      <table className="table doc-table" aria-rowcount={rows.length + 1}>
        <thead>
          <tr aria-rowindex={1}>
            <th>Number</th>
            <th>Client</th>
            <th className="hide-narrow">Date</th>
            <th className="hide-narrow">
              {invoices ? 'Due' : credits ? 'Credits' : 'Valid until'}
            </th>
            <th>Status</th>
            <th className="table-money">Total</th>
            {invoices ? <th className="table-money hide-narrow">Balance</th> : null}
            <th>
              <span className="sr-only">Actions</span>
            </th>
          </tr>
        </thead>
        <tbody ref={view.bodyRef}>
          {view.end - view.start < rows.length ? (
            <ColumnSizer rows={rows} kind={docType} today={today} numbers={numbers} />
          ) : null}
          <SpacerRow height={view.before} columns={columns} />
          {/* Rows are matched by their place, not their document: a search
              puts other documents on most places, and a row that only
              changes its texts keeps its cells and buttons, which costs a
              fraction of building them again. */}
          {rows.slice(view.start, view.end).map((row, i) => (
            <DocumentRow
              key={view.start + i}
              place={view.start + i}
              row={row}
              kind={docType}
              today={today}
              credited={credits ? numbers?.get(row.credit_of ?? '') : undefined}
              onDuplicate={onDuplicate}
              onDownload={onDownload}
              onDelete={onDelete}
            />
          ))}
          <SpacerRow height={view.after} columns={columns} />
        </tbody>
      </table>
    </div>
  );
});
