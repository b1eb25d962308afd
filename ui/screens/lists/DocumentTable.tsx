import { memo } from 'react';
import { balanceDue, documentStatus, formatDate, formatMoney } from '../../core';
import type { DocType, DocumentListRow } from '../../core';
import { StatusBadge, navigate } from '../../shell';
import { RowAction } from './RowAction';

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
  return (
    <div className="table-wrap">
      <table className="table doc-table">
        <thead>
          <tr>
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
        <tbody>
          {rows.map((row) => (
            <tr
              key={row.id}
              className="clickable"
              data-testid="doc-row"
              onClick={() => navigate(`/invoices/${row.id}`)}
            >
              <td className="cell-strong">{row.number}</td>
              <td className="cell-client">
                <div>{row.client_name}</div>
                {row.client_company ? <div className="cell-sub">{row.client_company}</div> : null}
              </td>
              <td className="muted hide-narrow cell-date">{formatDate(row.issue_date)}</td>
              <td className="muted hide-narrow cell-date">
                {credits ? (numbers?.get(row.credit_of ?? '') ?? '—') : formatDate(row.due_date)}
              </td>
              <td>
                <StatusBadge status={documentStatus(row, today)} />
              </td>
              <td className="table-money cell-strong">
                {formatMoney(row.grand_total, row.currency)}
              </td>
              {invoices ? (
                <td className="table-money hide-narrow">
                  {formatMoney(balanceDue(row), row.currency)}
                </td>
              ) : null}
              <td className="cell-actions">
                <div className={credits ? 'row-actions row-actions-4' : 'row-actions'}>
                  <RowAction
                    icon="eye"
                    label="View"
                    onClick={() => navigate(`/invoices/${row.id}`)}
                  />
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
          ))}
        </tbody>
      </table>
    </div>
  );
});
