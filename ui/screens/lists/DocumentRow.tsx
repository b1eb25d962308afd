import { memo } from 'react';
import { balanceDue, documentStatus, formatDate, formatMoney } from '../../core';
import type { DocType, DocumentListRow } from '../../core';
import { StatusBadge, navigate } from '../../shell';
import { RowAction } from './RowAction';

export interface DocumentRowProps {
  row: DocumentListRow;
  /** Its place in the list from 0: screen readers count the rows left undrawn. */
  place: number;
  /** The invoice list shows a balance; the credit-note list the credited invoice and no duplicate. */
  kind: DocType;
  today: string;
  /** For a credit note: the number of the invoice it credits, if known. */
  credited?: string;
  onDuplicate: (row: DocumentListRow) => void;
  onDownload: (row: DocumentListRow) => void;
  onDelete: (row: DocumentListRow) => void;
}

/** Numbers up to this long fit the number column's 120 px whole. */
export const SHORT_NUMBER = 14;

/** What a row writes in its cells, in their order. */
export function rowTexts(row: DocumentListRow, kind: DocType, today: string, credited?: string) {
  return {
    date: formatDate(row.issue_date),
    due: kind === 'credit_note' ? (credited ?? '—') : formatDate(row.due_date),
    status: documentStatus(row, today),
    total: formatMoney(row.grand_total, row.currency),
    balance: formatMoney(balanceDue(row), row.currency),
  };
}

/** Each reply brings new row objects: the same fields draw the same row. */
function sameFields(a: DocumentListRow, b: DocumentListRow): boolean {
  if (a === b) return true;
  const keys = Object.keys(a) as (keyof DocumentListRow)[];
  return keys.length === Object.keys(b).length && keys.every((key) => a[key] === b[key]);
}

function sameProps(a: DocumentRowProps, b: DocumentRowProps): boolean {
  return (
    a.place === b.place &&
    a.kind === b.kind &&
    a.today === b.today &&
    a.credited === b.credited &&
    a.onDuplicate === b.onDuplicate &&
    a.onDownload === b.onDownload &&
    a.onDelete === b.onDelete &&
    sameFields(a.row, b.row)
  );
}

/**
 * One document of a list, not drawn again while its fields, the day and the
 * handlers stay the same (a search or a reload that leaves it where it was,
 * more rows shown below it).
 */
export const DocumentRow = memo(function DocumentRow({
  row,
  place,
  kind,
  today,
  credited,
  onDuplicate,
  onDownload,
  onDelete,
}: DocumentRowProps) {
  const credits = kind === 'credit_note';
  const texts = rowTexts(row, kind, today, credited);
  const open = () => navigate(`/invoices/${row.id}`);
  return (
    <tr className="clickable" data-testid="doc-row" aria-rowindex={place + 2} onClick={open}>
      <td className="cell-strong">
        {/* A cell ignores a maximum width; a box inside it keeps to one. Only
            long numbers get it: its clip costs paint work in every row. */}
        {row.number.length > SHORT_NUMBER ? (
          <div className="cell-number" title={row.number}>
            {row.number}
          </div>
        ) : (
          row.number
        )}
      </td>
      <td className="cell-client">
        <div>{row.client_name}</div>
        {row.client_company ? <div className="cell-sub">{row.client_company}</div> : null}
      </td>
      <td className="muted hide-narrow cell-date">{texts.date}</td>
      <td className="muted hide-narrow cell-date">{texts.due}</td>
      <td>
        <StatusBadge status={texts.status} />
      </td>
      <td className="table-money cell-strong">{texts.total}</td>
      {kind === 'invoice' ? <td className="table-money hide-narrow">{texts.balance}</td> : null}
      <td className="cell-actions">
        <div className="row-actions">
          <RowAction icon="eye" label="View" onClick={open} />
          <RowAction
            icon="edit"
            label="Edit"
            onClick={() => navigate(`/invoices/${row.id}/edit`)}
          />
          {credits ? null : (
            <RowAction icon="copy" label="Duplicate" onClick={() => onDuplicate(row)} />
          )}
          <RowAction icon="download" label="Download PDF" onClick={() => onDownload(row)} />
          <RowAction icon="trash" label="Delete" danger onClick={() => onDelete(row)} />
        </div>
      </td>
    </tr>
  );
}, sameProps);
