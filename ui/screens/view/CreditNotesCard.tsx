import { formatDate, formatMoney } from '../../core';
import type { CreditNoteRef } from '../../core';
import { Icon, navigate } from '../../shell';

export interface CreditNotesCardProps {
  notes: readonly CreditNoteRef[];
  currency: string;
  /** Null when the invoice cannot be credited (a draft, or nothing left to credit), with the reason. */
  blocked: string | null;
  onIssue: () => void;
}

/** An invoice's credit notes, and the way to issue another. */
export function CreditNotesCard({ notes, currency, blocked, onIssue }: CreditNotesCardProps) {
  return (
    <section className="card iv-card" aria-label="Credit notes">
      <div className="iv-card-head">
        <h2>Credit notes</h2>
        <span className="iv-faint">{notes.length}</span>
      </div>
      {notes.length > 0 && (
        <ul className="iv-payments">
          {notes.map((note) => (
            <li key={note.id} data-testid="credit-note-row">
              <button
                type="button"
                className="iv-link-row"
                onClick={() => navigate(`/invoices/${note.id}`)}
              >
                <span className="iv-payment-amount">{note.number}</span>
                <span className="iv-faint iv-small">{formatDate(note.issue_date)}</span>
                <span className="iv-payment-amount">{formatMoney(note.grand_total, currency)}</span>
              </button>
            </li>
          ))}
        </ul>
      )}
      <span className="iv-tip" title={blocked ?? undefined}>
        <button type="button" className="btn iv-wide" disabled={blocked !== null} onClick={onIssue}>
          <Icon name="credit" size={16} />
          Issue credit note
        </button>
      </span>
    </section>
  );
}
