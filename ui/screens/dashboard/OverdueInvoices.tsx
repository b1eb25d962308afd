import { formatDate, formatMoney } from '../../core';
import { navigate } from '../../shell';
import type { OverdueEntry } from './figures';

export interface OverdueInvoicesProps {
  /** The most overdue ones, at least the first OVERDUE_SHOWN of them. */
  entries: readonly OverdueEntry[];
  /** How many are overdue in all. */
  count: number;
}

export const OVERDUE_SHOWN = 8;

/** The invoices to chase, most overdue first; absent when none is overdue. */
export function OverdueInvoices({ entries, count }: OverdueInvoicesProps) {
  if (count === 0) return null;
  return (
    <section className="card dash-recent dash-overdue" aria-label="Overdue invoices">
      <div className="card-head">
        <h2>Overdue invoices</h2>
        <span className="small faint">{count}</span>
      </div>
      <ul className="recent-list">
        {entries.slice(0, OVERDUE_SHOWN).map(({ row, balance, days }) => (
          <li key={row.id} data-testid="overdue-row">
            <button
              type="button"
              className="recent-row"
              onClick={() => navigate(`/invoices/${row.id}`)}
            >
              <span className="recent-main">
                <span className="recent-name">{row.client_name}</span>
                <span className="recent-sub">
                  {row.number} · due {formatDate(row.due_date)}
                </span>
              </span>
              <span className="badge badge-overdue">{days === 1 ? '1 day' : `${days} days`}</span>
              <span className="recent-amount money">{formatMoney(balance, row.currency)}</span>
            </button>
          </li>
        ))}
      </ul>
    </section>
  );
}
