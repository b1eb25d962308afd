import { useMemo } from 'react';
import { anchorDayOf, describeFrequency, formatDate, FREQUENCIES, nextIssueDate } from '../../core';
import type { EndKind, Frequency, ScheduleRow, ScheduleSettingsInput } from '../../core';
import { Field, FormDialog, useDraft } from '../../shell';

export interface ScheduleFormProps {
  title: string;
  /** The values the form starts from. */
  initial: ScheduleSettingsInput;
  submitLabel: string;
  onSubmit: (input: ScheduleSettingsInput) => Promise<ScheduleRow>;
  onClose: () => void;
}

const UNIT_LABELS: Record<Frequency, string> = {
  day: 'days',
  week: 'weeks',
  month: 'months',
  year: 'years',
};

interface Draft {
  frequency: string;
  interval_count: string;
  next_issue_date: string;
  end_kind: string;
  end_count: string;
  end_date: string;
  made_state: string;
  due_days: string;
}

function draftOf(input: ScheduleSettingsInput): Draft {
  return {
    frequency: String(input.frequency ?? 'month'),
    interval_count: String(input.interval_count ?? 1),
    next_issue_date: String(input.next_issue_date ?? ''),
    end_kind: String(input.end_kind ?? 'never'),
    end_count: String(input.end_count || 12),
    end_date: String(input.end_date ?? ''),
    made_state: String(input.made_state ?? 'Draft'),
    due_days: String(input.due_days ?? 7),
  };
}

/** The schedule of a recurring invoice: how often, from when, until when, and how its invoices are saved. */
export function ScheduleForm({
  title,
  initial,
  submitLabel,
  onSubmit,
  onClose,
}: ScheduleFormProps) {
  const [draft, , set] = useDraft(() => draftOf(initial));

  // The words and the next few dates, so the user sees what the choice means.
  const preview = useMemo(() => {
    const count = Number(draft.interval_count);
    if (
      !/^\d{4}-\d{2}-\d{2}$/u.test(draft.next_issue_date) ||
      !(Number.isInteger(count) && count >= 1)
    )
      return null;
    const r = {
      frequency: draft.frequency as Frequency,
      interval_count: count,
      anchor_day: anchorDayOf(draft.next_issue_date),
    };
    const dates = [draft.next_issue_date];
    while (dates.length < 3) dates.push(nextIssueDate(dates[dates.length - 1], r));
    return `${describeFrequency(r, draft.next_issue_date)}: ${dates.map(formatDate).join(', ')}…`;
  }, [draft.frequency, draft.interval_count, draft.next_issue_date]);

  return (
    <FormDialog
      title={title}
      submitLabel={submitLabel}
      onSubmit={() => onSubmit({ ...draft, end_kind: draft.end_kind as EndKind })}
      onClose={onClose}
    >
      <div className="grid-2">
        <Field label="Repeat every">
          <div className="rec-every">
            <input
              className="input"
              type="number"
              min={1}
              step={1}
              aria-label="Repeat every"
              value={draft.interval_count}
              onChange={set('interval_count')}
            />
            <select
              className="select"
              aria-label="Unit"
              value={draft.frequency}
              onChange={set('frequency')}
            >
              {FREQUENCIES.map((f) => (
                <option key={f} value={f}>
                  {UNIT_LABELS[f]}
                </option>
              ))}
            </select>
          </div>
        </Field>
        <Field
          label="Next issue date"
          hint="Months keep this day, or the month's last day when shorter."
        >
          <input
            className="input"
            type="date"
            value={draft.next_issue_date}
            onChange={set('next_issue_date')}
          />
        </Field>
        <Field label="Ends">
          <select className="select" value={draft.end_kind} onChange={set('end_kind')}>
            <option value="never">Never</option>
            <option value="count">After a number of invoices</option>
            <option value="date">On a date</option>
          </select>
        </Field>
        {draft.end_kind === 'count' && (
          <Field label="Number of invoices">
            <input
              className="input"
              type="number"
              min={1}
              step={1}
              value={draft.end_count}
              onChange={set('end_count')}
            />
          </Field>
        )}
        {draft.end_kind === 'date' && (
          <Field label="Last issue date">
            <input
              className="input"
              type="date"
              value={draft.end_date}
              onChange={set('end_date')}
            />
          </Field>
        )}
        {draft.end_kind === 'never' && <div />}
        <Field label="Save made invoices as">
          <select className="select" value={draft.made_state} onChange={set('made_state')}>
            <option value="Draft">Draft</option>
            <option value="Sent">Sent</option>
          </select>
        </Field>
        <Field label="Due after (days)">
          <input
            className="input"
            type="number"
            min={0}
            step={1}
            value={draft.due_days}
            onChange={set('due_days')}
          />
        </Field>
      </div>
      {preview && (
        <p className="muted small" data-testid="schedule-preview">
          {preview}
        </p>
      )}
    </FormDialog>
  );
}
