import { formatDate, formatMoney, paymentStatus, todayIso } from '../../core';
import type { InvoiceListRow } from '../../core';
import { EmptyState, Icon, StatusBadge, navigate } from '../../shell';

export interface RecentInvoicesProps {
  /** Invoices of every state and currency, in list order. */
  invoices: InvoiceListRow[];
}

export function RecentInvoices({ invoices }: RecentInvoicesProps) {
  const today = todayIso();
  return (
    <section className="card dash-recent" aria-label="Recent invoices">
      <div className="card-head">
        <h2>Recent invoices</h2>
        <a href="#/invoices" className="small">
          View all
        </a>
      </div>
      {invoices.length === 0 ? (
        <EmptyState
          icon="invoice"
          title="No invoices yet"
          text="Create your first invoice to see it here."
          action={
            <button type="button" className="btn btn-primary" onClick={() => navigate('/invoices/new')}>
              <Icon name="plus" />
              Create invoice
            </button>
          }
        />
      ) : (
        <ul className="recent-list">
          {invoices.slice(0, 6).map((row) => (
            <li key={row.id}>
              <button type="button" className="recent-row" onClick={() => navigate(`/invoices/${row.id}`)}>
                <span className="recent-main">
                  <span className="recent-name">{row.client_name}</span>
                  <span className="recent-sub">
                    {row.number} · {formatDate(row.issue_date)}
                  </span>
                </span>
                <StatusBadge status={row.state === 'Draft' ? 'Draft' : paymentStatus(row, today)} />
                <span className="recent-amount money">{formatMoney(row.grand_total, row.currency)}</span>
              </button>
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}
