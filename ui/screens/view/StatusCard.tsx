import { formatMoney } from '../../core';
import type { InvoiceDoc } from '../../core';
import { Icon, StatusBadge, navigate } from '../../shell';

export interface StatusCardProps {
  doc: InvoiceDoc;
  status: string;
  balance: number;
  /** What credit notes left owed back to the client; 0 when nothing is. */
  refund: number;
  converting: boolean;
  onConvert: () => void;
  onRecordPayment: () => void;
  onRecordRefund: () => void;
}

/** Where the document stands, with the one next step it offers. */
export function StatusCard({
  doc,
  status,
  balance,
  refund,
  converting,
  onConvert,
  onRecordPayment,
  onRecordRefund,
}: StatusCardProps) {
  const quote = doc.doc_type === 'quotation';
  const credit = doc.doc_type === 'credit_note';
  const money = (v: number) => formatMoney(v, doc.currency);
  if (credit) {
    const invoice = doc.credited_invoice;
    return (
      <section className="card iv-card" aria-label="Credit note status">
        <div className="iv-card-head">
          <h2>Credit note</h2>
          <StatusBadge status={status} />
        </div>
        <dl className="iv-totals">
          <div className="iv-remaining">
            <dt>Credited</dt>
            <dd>{money(doc.grand_total)}</dd>
          </div>
        </dl>
        {invoice && (
          <button
            type="button"
            className="btn iv-wide"
            onClick={() => navigate(`/invoices/${invoice.id}`)}
          >
            Open invoice {invoice.number}
          </button>
        )}
      </section>
    );
  }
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
            {doc.credited > 0 && (
              <div>
                <dt>Credited</dt>
                <dd className="iv-refund" data-testid="side-credited">
                  {money(doc.credited)}
                </dd>
              </div>
            )}
            {refund > 0 ? (
              <div className="iv-remaining">
                <dt>Refund due</dt>
                <dd data-testid="side-refund">{money(refund)}</dd>
              </div>
            ) : (
              <div className="iv-remaining">
                <dt>Remaining</dt>
                <dd data-testid="side-remaining">{money(balance)}</dd>
              </div>
            )}
          </>
        )}
      </dl>
      {quote && doc.converted_to ? (
        <button
          type="button"
          className="btn iv-wide"
          onClick={() => navigate(`/invoices/${doc.converted_to}`)}
        >
          Open invoice
        </button>
      ) : quote ? (
        <button
          type="button"
          className="btn btn-primary iv-wide"
          disabled={converting}
          onClick={onConvert}
        >
          <Icon name="convert" size={16} />
          Convert to invoice
        </button>
      ) : refund > 0 ? (
        <button type="button" className="btn btn-primary iv-wide" onClick={onRecordRefund}>
          <Icon name="wallet" size={16} />
          Record refund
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
