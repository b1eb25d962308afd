import { formatMoney } from '../../core';
import type { InvoiceDoc } from '../../core';
import { Icon, StatusBadge, navigate } from '../../shell';

export interface StatusCardProps {
  doc: InvoiceDoc;
  status: string;
  balance: number;
  converting: boolean;
  onConvert: () => void;
  onRecordPayment: () => void;
}

/** Where the document stands, with the one next step it offers. */
export function StatusCard({ doc, status, balance, converting, onConvert, onRecordPayment }: StatusCardProps) {
  const quote = doc.doc_type === 'quotation';
  const money = (v: number) => formatMoney(v, doc.currency);
  return (
    <section className="card iv-card" aria-label={quote ? 'Quotation status' : 'Payment status'}>
      <div className="iv-card-head">
        <h2>{quote ? 'Quotation' : 'Payment'}</h2>
        <StatusBadge status={status} />
      </div>
      <dl className="iv-totals">
        <div>
          <dt>Grand total</dt>
          <dd>{money(doc.grand_total)}</dd>
        </div>
        {!quote && (
          <>
            <div>
              <dt>Amount paid</dt>
              <dd className="iv-green">{money(doc.amount_paid)}</dd>
            </div>
            <div className="iv-remaining">
              <dt>Remaining</dt>
              <dd data-testid="side-remaining">{money(balance)}</dd>
            </div>
          </>
        )}
      </dl>
      {quote && doc.converted_to ? (
        <button type="button" className="btn iv-wide" onClick={() => navigate(`/invoices/${doc.converted_to}`)}>
          Open invoice
        </button>
      ) : quote ? (
        <button type="button" className="btn btn-primary iv-wide" disabled={converting} onClick={onConvert}>
          <Icon name="convert" size={16} />
          Convert to invoice
        </button>
      ) : (
        <button type="button" className="btn btn-primary iv-wide" onClick={onRecordPayment}>
          <Icon name="plus" size={16} />
          Record payment
        </button>
      )}
    </section>
  );
}
