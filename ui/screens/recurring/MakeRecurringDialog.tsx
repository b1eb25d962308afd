import { anchorDayOf, daysBetween, firstDateAfter, formatDate, todayIso } from '../../core';
import type { InvoiceDoc, ScheduleSettingsInput } from '../../core';
import { navigate, showToast, useApp } from '../../shell';
import { ScheduleForm } from './ScheduleForm';

export interface MakeRecurringDialogProps {
  doc: InvoiceDoc;
  onClose: () => void;
}

/**
 * Monthly from the invoice's own date, starting at the first such date still
 * to come (so an old invoice does not make a pile of copies at once), due as
 * many days after issue as the invoice was, made as drafts to look over.
 */
export function recurringDefaults(
  doc: InvoiceDoc,
  defaultDueDays: number,
  today: string = todayIso(),
): ScheduleSettingsInput {
  const monthly = {
    frequency: 'month' as const,
    interval_count: 1,
    anchor_day: anchorDayOf(doc.issue_date),
  };
  const gap = doc.due_date ? daysBetween(doc.issue_date, doc.due_date) : defaultDueDays;
  return {
    ...monthly,
    next_issue_date: firstDateAfter(doc.issue_date, monthly, today),
    end_kind: 'never',
    made_state: 'Draft',
    due_days: gap >= 0 ? gap : defaultDueDays,
  };
}

export function MakeRecurringDialog({ doc, onClose }: MakeRecurringDialogProps) {
  const { repo, settings, bump } = useApp();
  return (
    <ScheduleForm
      title={`Make ${doc.number} recurring`}
      initial={recurringDefaults(doc, Number(settings.default_due_days) || 0)}
      submitLabel="Start schedule"
      onSubmit={async (input) => {
        const schedule = await repo.scheduleFromInvoice(doc.id, input);
        showToast(`Schedule started: first invoice on ${formatDate(schedule.next_issue_date)}`);
        bump();
        navigate('/recurring');
        return schedule;
      }}
      onClose={onClose}
    />
  );
}
