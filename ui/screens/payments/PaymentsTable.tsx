import { memo } from 'react';
import { formatDate, formatMoney } from '../../core';
import type { PaymentListRow } from '../../core';
import { navigate } from '../../shell';
import { SpacerRow, useRowWindow } from '../lists/rowWindow';

export interface PaymentsTableProps {
  rows: PaymentListRow[];
}

const COLUMNS = 6;

/** Drawn again only when its rows change, not on every key typed in the search. */
export const PaymentsTable = memo(function PaymentsTable({ rows }: PaymentsTableProps) {
  const view = useRowWindow(rows.length);
  return (
    <div className="table-wrap">
      <table className="table pay-table" aria-rowcount={rows.length + 1}>
        <thead>
          <tr aria-rowindex={1}>
            <th>Date</th>
            <th>Invoice</th>
            <th>Client</th>
            <th className="hide-narrow">Method</th>
            <th className="hide-narrow">Reference</th>
            <th className="table-money">Amount</th>
          </tr>
        </thead>
        <tbody ref={view.bodyRef}>
          <SpacerRow height={view.before} columns={COLUMNS} />
          {rows.slice(view.start, view.end).map((row, i) => (
            <tr
              key={row.id}
              aria-rowindex={view.start + i + 2}
              className="clickable"
              data-testid="payment-row"
              onClick={() => navigate(`/invoices/${row.invoice_id}`)}
            >
              <td className="muted cell-date">{formatDate(row.date)}</td>
              <td className="cell-strong">{row.number}</td>
              <td>{row.client_name}</td>
              <td className="hide-narrow">
                {row.method}
                {row.is_adjustment ? (
                  <span className="cell-badge" title="Authorized adjustment">
                    Adj.
                  </span>
                ) : null}
                {row.is_refund ? (
                  <span
                    className="cell-badge cell-badge-refund"
                    title="Money paid back to the client"
                  >
                    Refund
                  </span>
                ) : null}
              </td>
              <td className="muted hide-narrow">{row.reference || '—'}</td>
              <td
                className={
                  row.is_refund ? 'table-money cell-strong' : 'table-money cell-strong amount-in'
                }
              >
                {formatMoney(row.amount, row.currency)}
              </td>
            </tr>
          ))}
          <SpacerRow height={view.after} columns={COLUMNS} />
        </tbody>
      </table>
    </div>
  );
});
