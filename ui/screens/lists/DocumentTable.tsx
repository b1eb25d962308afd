import { memo } from 'react';
import type { DocType, DocumentListRow } from '../../core';
import { DocumentRow } from './DocumentRow';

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
          {/* Rows are matched by their place, not their document: a search
              puts other documents on most places, and a row that only
              changes its texts keeps its cells and buttons, which costs a
              fraction of building them again. */}
          {rows.map((row, place) => (
            <DocumentRow
              key={place}
              row={row}
              kind={docType}
              today={today}
              credited={credits ? numbers?.get(row.credit_of ?? '') : undefined}
              onDuplicate={onDuplicate}
              onDownload={onDownload}
              onDelete={onDelete}
            />
          ))}
        </tbody>
      </table>
    </div>
  );
});
