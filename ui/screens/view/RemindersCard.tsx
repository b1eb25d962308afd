import { REMINDER_LABELS, formatDate } from '../../core';
import type { ReminderRow } from '../../core';
import { Icon } from '../../shell';

export interface RemindersCardProps {
  reminders: readonly ReminderRow[];
  overdue: boolean;
  onSend: () => void;
}

const CHANNEL_WORDS = { email: 'E-mail', whatsapp: 'WhatsApp' } as const;

/** Payment reminders prepared for an invoice, oldest first, and the way to send the next one. */
export function RemindersCard({ reminders, overdue, onSend }: RemindersCardProps) {
  if (!overdue && reminders.length === 0) return null;
  return (
    <section className="card iv-card" aria-label="Reminders">
      <div className="iv-card-head">
        <h2>Reminders</h2>
        <span className="iv-faint">{reminders.length}</span>
      </div>
      {reminders.length === 0 ? (
        <p className="iv-faint iv-small">No reminders sent yet.</p>
      ) : (
        <ul className="iv-payments">
          {reminders.map((r) => (
            <li key={r.id} data-testid="reminder-row">
              <div className="iv-payment-main">
                <div className="iv-payment-amount">{REMINDER_LABELS[r.template] ?? r.template}</div>
                <div className="iv-faint iv-small">
                  {CHANNEL_WORDS[r.channel] ?? r.channel} · {formatDate(r.date)}
                </div>
              </div>
            </li>
          ))}
        </ul>
      )}
      {overdue && (
        <button type="button" className="btn btn-primary iv-wide" onClick={onSend}>
          <Icon name="bell" size={16} />
          Send reminder
        </button>
      )}
    </section>
  );
}
