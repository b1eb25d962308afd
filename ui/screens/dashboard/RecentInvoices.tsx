import { todayIso } from '../../core';
import type { DocumentListRow } from '../../core';
import { EmptyState, Icon, navigate } from '../../shell';
import { InvoiceLine } from './InvoiceLine';

export interface RecentInvoicesProps {
  /** Invoices of every state and currency, in list order. */
  invoices: DocumentListRow[];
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
            <button
              type="button"
              className="btn btn-primary"
              onClick={() => navigate('/invoices/new')}
            >
              <Icon name="plus" />
              Create invoice
            </button>
          }
        />
      ) : (
        <ul className="recent-list">
          {invoices.slice(0, 6).map((row) => (
            <InvoiceLine
              key={row.id}
              invoiceId={row.id}
              row={row}
              date={row.issue_date}
              today={today}
            />
          ))}
        </ul>
      )}
    </section>
  );
}
