import { Fragment } from 'react';
import {
  balanceDue,
  formatDate,
  formatMoney,
  lineTotals,
  paymentStatus,
  shownAddress,
  toNumber,
} from '../../core';
import type { InvoiceDoc } from '../../core';
import {
  STAMP_COLORS,
  discountCell,
  formatQuantity,
  hasDiscountColumn,
  hasTaxColumn,
  paperTemplate,
  taxCell,
} from './paperFormat';
import { closingRows, creditedInvoiceMeta, documentWords } from '../../output/documentWords';

export interface InvoicePaperProps {
  doc: InvoiceDoc;
  showGuestPost: boolean;
}

function Lines({ text }: { text: string }) {
  // Each line on its own row; an empty line keeps its height.
  return (
    <>
      {text.split('\n').map((line, i) => (
        <div key={i}>{line || '\u00a0'}</div>
      ))}
    </>
  );
}

/** The document as it prints: the on-screen twin of the PDF. */
export function InvoicePaper({ doc, showGuestPost }: InvoicePaperProps) {
  const quote = doc.doc_type === 'quotation';
  const words = documentWords(doc.doc_type);
  const money = (v: number) => formatMoney(v, doc.currency);
  const balance = balanceDue(doc);
  const status = paymentStatus(doc);
  const stamp = STAMP_COLORS[status];
  const showDiscount = hasDiscountColumn(doc.items);
  const showTax = hasTaxColumn(doc.items);
  const template = paperTemplate(doc.template);
  const bizAddress = shownAddress(doc.biz_address, doc, 'biz_');
  const clientAddress = shownAddress(doc.client_address, doc, 'client_');

  return (
    <article className={`paper paper-${template}`} aria-label="Document preview">
      <header className="paper-head">
        <div className="paper-biz">
          {doc.biz_logo && <img className="paper-logo" src={doc.biz_logo} alt="Logo" />}
          <div className="paper-biz-name">{doc.biz_name}</div>
          <div className="paper-muted">
            {bizAddress && <Lines text={bizAddress} />}
            {doc.biz_email && <div>{doc.biz_email}</div>}
            {doc.biz_phone && <div>{doc.biz_phone}</div>}
            {doc.biz_website && <div>{doc.biz_website}</div>}
            {doc.biz_tax_id && <div>Tax ID: {doc.biz_tax_id}</div>}
          </div>
        </div>
        <div className="paper-title-block">
          <div className="paper-title">{words.title}</div>
          <dl className="paper-meta">
            <dt>{words.numberLabel}</dt>
            <dd>{doc.number}</dd>
            <dt>Date</dt>
            <dd>{formatDate(doc.issue_date)}</dd>
            {doc.due_date && (
              <>
                <dt>{words.dueLabel}</dt>
                <dd>{formatDate(doc.due_date)}</dd>
              </>
            )}
            {creditedInvoiceMeta(doc).map(([label, value]) => (
              <Fragment key={label}>
                <dt>{label}</dt>
                <dd>{label === 'Invoice date' ? formatDate(value) : value}</dd>
              </Fragment>
            ))}
          </dl>
          {words.payable && (
            <div
              className="paper-stamp"
              data-testid="paper-stamp"
              style={stamp ? { background: stamp.fill, color: stamp.text } : undefined}
            >
              {status.toUpperCase()}
            </div>
          )}
        </div>
      </header>

      <section className="paper-parties">
        <div>
          <div className="paper-label">{words.partyLabel}</div>
          <div className="paper-client-name">{doc.client_name}</div>
          <div className="paper-muted">
            {doc.client_company && <div>{doc.client_company}</div>}
            {clientAddress && <Lines text={clientAddress} />}
            {doc.client_email && <div>{doc.client_email}</div>}
            {doc.client_phone && <div>{doc.client_phone}</div>}
          </div>
        </div>
        <div className="paper-due">
          <div className="paper-label">{words.headlineLabel}</div>
          <div className="paper-due-amount" data-testid="paper-due">
            {money(words.payable ? Math.max(0, balance) : doc.grand_total)}
          </div>
        </div>
      </section>

      <table className="paper-items">
        <thead>
          <tr>
            <th className="paper-col-no">#</th>
            <th className="paper-col-item">Item</th>
            <th className="paper-num">Qty</th>
            <th className="paper-num">Price</th>
            {showDiscount && <th className="paper-num">Discount</th>}
            {showTax && <th className="paper-num">Tax</th>}
            <th className="paper-num">Amount</th>
          </tr>
        </thead>
        <tbody>
          {doc.items.map((item, i) => (
            <tr key={item.id ?? i}>
              <td className="paper-col-no paper-muted">{i + 1}</td>
              <td className="paper-col-item">
                <div className="paper-item-name">{item.name}</div>
                {item.description && (
                  <div className="paper-muted paper-pre">{item.description}</div>
                )}
                {showGuestPost && (
                  <div className="paper-guest">
                    {item.target_url && <div>Target URL: {item.target_url}</div>}
                    {item.anchor_text && <div>Anchor: {item.anchor_text}</div>}
                    {item.live_link && <div>Live link: {item.live_link}</div>}
                  </div>
                )}
              </td>
              <td className="paper-num">{formatQuantity(item.quantity)}</td>
              <td className="paper-num">{money(toNumber(item.unit_price))}</td>
              {showDiscount && <td className="paper-num">{discountCell(item, doc.currency)}</td>}
              {showTax && <td className="paper-num">{taxCell(item)}</td>}
              <td className="paper-num paper-amount">{money(lineTotals(item).net)}</td>
            </tr>
          ))}
        </tbody>
      </table>

      <div className="paper-sums">
        <dl>
          <div>
            <dt>Subtotal</dt>
            <dd>{money(doc.subtotal)}</dd>
          </div>
          {doc.discount_total > 0 && (
            <div>
              <dt>Discount</dt>
              <dd>-{money(doc.discount_total)}</dd>
            </div>
          )}
          {doc.tax_total > 0 && (
            <div>
              <dt>{doc.tax_label}</dt>
              <dd>{money(doc.tax_total)}</dd>
            </div>
          )}
          <div className="paper-grand">
            <dt>{words.grandLabel}</dt>
            <dd>{money(doc.grand_total)}</dd>
          </div>
          {closingRows(doc).map((row) => (
            <div key={row.label} className={row.strong ? 'paper-balance' : undefined}>
              <dt>{row.label}</dt>
              <dd data-testid={row.strong ? 'paper-balance' : undefined}>{money(row.amount)}</dd>
            </div>
          ))}
        </dl>
      </div>

      {(doc.terms || doc.notes) && (
        <footer className="paper-foot">
          <div>
            {doc.terms && (
              <>
                <div className="paper-label">{quote ? 'Terms' : 'Payment terms'}</div>
                <div className="paper-muted paper-pre">{doc.terms}</div>
              </>
            )}
          </div>
          <div>
            {doc.notes && (
              <>
                <div className="paper-label">Notes</div>
                <div className="paper-muted paper-pre">{doc.notes}</div>
              </>
            )}
          </div>
        </footer>
      )}

      <p className="paper-thanks">Thank you for your business!</p>
    </article>
  );
}
