import { todayIso } from '../../core';
import type { MadeInvoiceRow } from '../../core';
import { InvoiceLine } from './InvoiceLine';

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
          <InvoiceLine
            key={row.invoice_id}
            invoiceId={row.invoice_id}
            row={row}
            date={row.period_date}
            today={today}
          />
        ))}
      </ul>
    </section>
  );
}
