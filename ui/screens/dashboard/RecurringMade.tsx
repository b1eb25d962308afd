import { formatDate, formatMoney, paymentStatus, todayIso } from '../../core';
import type { MadeInvoiceRow } from '../../core';
import { StatusBadge, navigate } from '../../shell';

export interface RecurringMadeProps {
  rows: readonly MadeInvoiceRow[];
}

/** The invoices recurring schedules made most recently; hidden while there are none. */
export function RecurringMade({ rows }: RecurringMadeProps) {
  const today = todayIso();
  if (rows.length === 0) return null;
  return (
    <section className="card dash-recent dash-made" aria-label="Made by recurring schedules">
      <div className="card-head">
        <h2>Made by recurring schedules</h2>
        <a href="#/recurring" className="small">
          View schedules
        </a>
      </div>
      <ul className="recent-list">
        {rows.map((row) => (
          <li key={row.invoice_id}>
            <button type="button" className="recent-row" onClick={() => navigate(`/invoices/${row.invoice_id}`)}>
              <span className="recent-main">
                <span className="recent-name">{row.client_name}</span>
                <span className="recent-sub">
                  {row.number} · {formatDate(row.period_date)}
                </span>
              </span>
              <StatusBadge status={row.state === 'Draft' ? 'Draft' : paymentStatus(row, today)} />
              <span className="recent-amount money">{formatMoney(row.grand_total, row.currency)}</span>
            </button>
          </li>
        ))}
      </ul>
    </section>
  );
}
