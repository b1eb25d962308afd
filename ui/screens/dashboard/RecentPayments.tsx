import { formatDate, formatMoney } from '../../core';
import type { PaymentRegisterRow } from '../../core';
import { EmptyState, navigate } from '../../shell';

export interface RecentPaymentsProps {
  payments: PaymentRegisterRow[];
}

export function RecentPayments({ payments }: RecentPaymentsProps) {
  return (
    <section className="card dash-recent" aria-label="Recent payments">
      <div className="card-head">
        <h2>Recent payments</h2>
        <a href="#/payments" className="small">
          View all
        </a>
      </div>
      {payments.length === 0 ? (
        <EmptyState
          icon="wallet"
          title="No payments yet"
          text="Payments you record will appear here."
        />
      ) : (
        <ul className="recent-list">
          {payments.slice(0, 6).map((row) => (
            <li key={row.id}>
              <button
                type="button"
                className="recent-row"
                onClick={() => navigate(`/invoices/${row.invoice_id}`)}
              >
                <span className="recent-main">
                  <span className="recent-name">{row.client_name}</span>
                  <span className="recent-sub">
                    {row.method} · {formatDate(row.date)}
                  </span>
                </span>
                {row.amount < 0 ? (
                  <span className="recent-amount money">
                    {formatMoney(row.amount, row.currency)}
                  </span>
                ) : (
                  <span className="recent-amount recent-received money">
                    +{formatMoney(row.amount, row.currency)}
                  </span>
                )}
              </button>
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}
