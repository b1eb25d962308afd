import { formatDate, formatMoney } from '../../core';
import type { PaymentListRow } from '../../core';
import { navigate } from '../../shell';

export interface PaymentsTableProps {
  rows: PaymentListRow[];
}

export function PaymentsTable({ rows }: PaymentsTableProps) {
  return (
    <div className="table-wrap">
      <table className="table pay-table">
        <thead>
          <tr>
            <th>Date</th>
            <th>Invoice</th>
            <th>Client</th>
            <th className="hide-narrow">Method</th>
            <th className="hide-narrow">Reference</th>
            <th className="table-money">Amount</th>
          </tr>
        </thead>
        <tbody>
          {rows.map((row) => (
            <tr key={row.id} className="clickable" data-testid="payment-row" onClick={() => navigate(`/invoices/${row.invoice_id}`)}>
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
                  <span className="cell-badge cell-badge-refund" title="Money paid back to the client">
                    Refund
                  </span>
                ) : null}
              </td>
              <td className="muted hide-narrow">{row.reference || '—'}</td>
              <td className={row.is_refund ? 'table-money cell-strong' : 'table-money cell-strong amount-in'}>{formatMoney(row.amount, row.currency)}</td>
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}
