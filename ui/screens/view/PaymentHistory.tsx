import { formatDate, formatMoney } from '../../core';
import type { PaymentRow } from '../../core';
import { Icon } from '../../shell';

export interface PaymentHistoryProps {
  payments: readonly PaymentRow[];
  currency: string;
  onDelete: (payment: PaymentRow) => void;
}

export function PaymentHistory({ payments, currency, onDelete }: PaymentHistoryProps) {
  return (
    <section className="card iv-card" aria-label="Payment history">
      <div className="iv-card-head">
        <h2>Payment history</h2>
        <span className="iv-faint">{payments.length}</span>
      </div>
      {payments.length === 0 ? (
        <p className="iv-faint iv-small">No payments recorded yet.</p>
      ) : (
        <ul className="iv-payments">
          {payments.map((p) => (
            <li key={p.id} data-testid="payment-row">
              <div className="iv-payment-main">
                <div>
                  <span className="iv-payment-amount">{formatMoney(p.amount, currency)}</span>
                  {Boolean(p.is_adjustment) && <span className="iv-adjustment">Adjustment</span>}
                  {Boolean(p.is_refund) && (
                    <span className="iv-adjustment iv-refund-tag">Refund</span>
                  )}
                </div>
                <div className="iv-faint iv-small">
                  {p.method} · {formatDate(p.date)}
                  {p.reference ? ` · ${p.reference}` : ''}
                </div>
                {p.note && <div className="iv-faint iv-small">{p.note}</div>}
              </div>
              <button
                type="button"
                className="btn btn-icon btn-ghost"
                title="Delete payment"
                aria-label="Delete payment"
                onClick={() => onDelete(p)}
              >
                <Icon name="trash" size={16} />
              </button>
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}
