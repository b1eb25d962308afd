import type { InvoiceDoc } from '../../core';
import { Icon } from '../../shell';
import { sendEmail, sendWhatsApp } from '../../output/invoiceActions';

export interface SendCardProps {
  doc: InvoiceDoc;
}

const NO_PHONE = 'Add the client phone number first';

/** Prepared messages for the client's own chat or mail program. */
export function SendCard({ doc }: SendCardProps) {
  const noPhone = !doc.client_phone;
  return (
    <section className="card iv-card" aria-label="Send">
      <div className="iv-card-head">
        <h2>Send</h2>
      </div>
      <div className="iv-stack">
        {/* A disabled button receives no pointer events, so the wrapper carries the tooltip too. */}
        <span className="iv-tip" title={noPhone ? NO_PHONE : undefined}>
          <button
            type="button"
            className="btn iv-wide"
            disabled={noPhone}
            title={noPhone ? NO_PHONE : undefined}
            onClick={() => void sendWhatsApp(doc)}
          >
            <Icon name="whatsapp" size={16} />
            Send on WhatsApp
          </button>
        </span>
        <button
          type="button"
          className="btn iv-wide"
          disabled={!doc.client_email}
          onClick={() => void sendEmail(doc)}
        >
          <Icon name="mail" size={16} />
          Send by email
        </button>
      </div>
      <p className="iv-faint iv-small">Download the PDF first, then attach it to the message.</p>
    </section>
  );
}
