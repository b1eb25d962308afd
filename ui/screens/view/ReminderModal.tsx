import { useState } from 'react';
import {
  REMINDER_LABELS,
  REMINDER_SETTING,
  REMINDER_TEMPLATES,
  fillTemplate,
  nextTemplate,
  reminderValues,
  todayIso,
} from '../../core';
import type { InvoiceDoc, ReminderChannel, ReminderTemplate } from '../../core';
import {
  DialogButtons,
  Field,
  FormError,
  Icon,
  Modal,
  showToast,
  useAction,
  useApp,
} from '../../shell';
import { chatLink, mailLink, openLink } from '../../output/invoiceActions';

export interface ReminderModalProps {
  doc: InvoiceDoc;
  onClose: () => void;
  onSent: () => void;
}

/**
 * Prepares a payment reminder from the settings' templates, the next one in
 * order chosen at first. The text may still be changed here; what is kept is
 * that a reminder went out, which template and how.
 */
export function ReminderModal({ doc, onClose, onSent }: ReminderModalProps) {
  const { repo, settings } = useApp();
  const textOf = (t: ReminderTemplate) =>
    fillTemplate(
      String(settings[REMINDER_SETTING[t]] ?? ''),
      reminderValues(doc, settings.business_name, todayIso()),
    );
  const [template, setTemplate] = useState<ReminderTemplate>(() => nextTemplate(doc.reminders));
  const [text, setText] = useState(() => textOf(template));
  const sending = useAction('inline');

  const choose = (next: ReminderTemplate) => {
    setTemplate(next);
    setText(textOf(next));
  };

  const send = (channel: ReminderChannel) =>
    sending.run(async () => {
      await repo.recordReminder(doc.id, template, channel);
      const subject = `Reminder: invoice ${doc.number} from ${doc.biz_name || settings.business_name}`;
      await openLink(
        channel === 'email'
          ? mailLink(doc.client_email, subject, text)
          : chatLink(doc.client_phone, text),
      );
      showToast(`${REMINDER_LABELS[template]} prepared`);
      onSent();
      onClose();
    });

  return (
    <Modal
      title="Send reminder"
      onClose={onClose}
      width={560}
      footer={
        <DialogButtons onCancel={onClose}>
          <button
            type="button"
            className="btn"
            disabled={sending.busy || !doc.client_phone}
            title={doc.client_phone ? undefined : 'Add the client phone number first'}
            onClick={() => void send('whatsapp')}
          >
            <Icon name="whatsapp" size={16} />
            Send on WhatsApp
          </button>
          <button
            type="button"
            className="btn btn-primary"
            disabled={sending.busy || !doc.client_email}
            onClick={() => void send('email')}
          >
            <Icon name="mail" size={16} />
            Send by email
          </button>
        </DialogButtons>
      }
    >
      <div className="iv-form">
        <FormError text={sending.error} />
        <Field label="Template">
          <select
            className="select"
            value={template}
            onChange={(e) => choose(e.target.value as ReminderTemplate)}
          >
            {REMINDER_TEMPLATES.map((t) => (
              <option key={t} value={t}>
                {REMINDER_LABELS[t]}
              </option>
            ))}
          </select>
        </Field>
        <Field label="Message">
          <textarea
            className="textarea iv-reminder-text"
            aria-label="Reminder message"
            value={text}
            onChange={(e) => setText(e.target.value)}
          />
        </Field>
      </div>
    </Modal>
  );
}
