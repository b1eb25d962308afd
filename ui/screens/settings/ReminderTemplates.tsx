import {
  PLACEHOLDERS,
  REMINDER_LABELS,
  REMINDER_SETTING,
  REMINDER_TEMPLATES,
  unknownPlaceholders,
} from '../../core';
import type { SettingsRow } from '../../core';
import { Field } from '../../shell';

export interface ReminderTemplatesProps {
  form: SettingsRow;
  set: <K extends keyof SettingsRow>(key: K, value: SettingsRow[K]) => void;
}

const KNOWN = PLACEHOLDERS.map((p) => `{${p}}`).join(' ');

/** The three reminder texts, each warning of placeholders the program does not fill. */
export function ReminderTemplates({ form, set }: ReminderTemplatesProps) {
  return (
    <section className="stack" aria-label="Payment reminders">
      <div>
        <h3>Payment reminders</h3>
        <p className="muted small">
          Offered in this order when you send a reminder for an overdue invoice. Placeholders:{' '}
          {KNOWN}
        </p>
      </div>
      {REMINDER_TEMPLATES.map((template) => {
        const key = REMINDER_SETTING[template];
        const unknown = unknownPlaceholders(String(form[key] ?? ''));
        return (
          <Field
            key={template}
            label={REMINDER_LABELS[template]}
            hint={
              unknown.length > 0 ? (
                <span className="settings-warning" role="alert">
                  Unknown placeholder{unknown.length === 1 ? '' : 's'} {unknown.join(', ')}: shown
                  as typed in the message.
                </span>
              ) : undefined
            }
          >
            <textarea
              className="textarea"
              rows={6}
              value={form[key] ?? ''}
              onChange={(e) => set(key, e.target.value)}
            />
          </Field>
        );
      })}
    </section>
  );
}
