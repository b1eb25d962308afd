import { formatDate, formatMoney, paymentStatus } from '../../core';
import type { InvoiceRow } from '../../core';
import { StatusBadge, navigate } from '../../shell';

export interface InvoiceLineProps {
  invoiceId: string;
  row: Pick<
    InvoiceRow,
    'client_name' | 'number' | 'state' | 'grand_total' | 'amount_paid' | 'due_date' | 'currency'
  >;
  /** The date shown after the number. */
  date: string;
  today: string;
}

/** One invoice in a dashboard list: client, number and date, status, amount; a click opens it. */
export function InvoiceLine({ invoiceId, row, date, today }: InvoiceLineProps) {
  return (
    <li>
      <button
        type="button"
        className="recent-row"
        onClick={() => navigate(`/invoices/${invoiceId}`)}
      >
        <span className="recent-main">
          <span className="recent-name">{row.client_name}</span>
          <span className="recent-sub">
            {row.number} · {formatDate(date)}
          </span>
        </span>
        <StatusBadge status={row.state === 'Draft' ? 'Draft' : paymentStatus(row, today)} />
        <span className="recent-amount money">{formatMoney(row.grand_total, row.currency)}</span>
      </button>
    </li>
  );
}
