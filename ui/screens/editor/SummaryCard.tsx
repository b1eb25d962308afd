import { formatMoney, roundMoney } from '../../core';

export interface SummaryTotals {
  subtotal: number;
  discount_total: number;
  tax_total: number;
  grand_total: number;
}

export interface SummaryCardProps {
  totals: SummaryTotals;
  currency: string;
  taxLabel: string;
  isQuotation: boolean;
  isNew: boolean;
  amountPaid: number;
  /** What the invoice's credit notes took off it. */
  credited?: number;
  /** A credit note's limit: what its invoice still allows to credit; null for other documents. */
  creditLeft?: number | null;
}

/** Live totals of the working copy, and for invoices what is still open. */
export function SummaryCard({
  totals,
  currency,
  taxLabel,
  isQuotation,
  isNew,
  amountPaid,
  credited = 0,
  creditLeft = null,
}: SummaryCardProps) {
  const money = (v: number) => formatMoney(v, currency);
  const credit = creditLeft !== null;
  return (
    <section className="card ed-card ed-side-card" aria-label="Summary">
      <h2>Summary</h2>
      <dl className="ed-sum">
        <div>
          <dt>Subtotal</dt>
          <dd>{money(totals.subtotal)}</dd>
        </div>
        {totals.discount_total > 0 && (
          <div>
            <dt>Total discount</dt>
            <dd>-{money(totals.discount_total)}</dd>
          </div>
        )}
        <div>
          <dt>{(taxLabel || 'Tax') + ' amount'}</dt>
          <dd>{money(totals.tax_total)}</dd>
        </div>
        <div className="ed-sum-grand">
          <dt>Grand total</dt>
          <dd data-testid="summary-grand-total">{money(totals.grand_total)}</dd>
        </div>
        {credit && (
          <div className={totals.grand_total > creditLeft ? 'ed-sum-over' : undefined}>
            <dt>Left to credit</dt>
            <dd data-testid="summary-credit-left">{money(creditLeft)}</dd>
          </div>
        )}
        {!isQuotation && !credit && (
          <>
            <div>
              <dt>Amount paid</dt>
              <dd>{money(amountPaid)}</dd>
            </div>
            {credited > 0 && (
              <div>
                <dt>Credited</dt>
                <dd>{money(credited)}</dd>
              </div>
            )}
            <div>
              <dt>Remaining balance</dt>
              <dd>{money(roundMoney(totals.grand_total - amountPaid - credited))}</dd>
            </div>
          </>
        )}
      </dl>
      {!isQuotation && !credit && isNew && (
        <p className="ed-small ed-faint">Record payments after saving, from the invoice page.</p>
      )}
    </section>
  );
}
