import { daysBetween, formatDate } from './dates';
import { balanceDue, formatMoney } from './money';
import type { ReminderTemplate, SettingsRow } from './types';

// Reminder texts are the user's own, with placeholders in braces. Only the
// known names are filled; anything else in braces is left exactly as typed,
// so a misspelt placeholder shows up in the message instead of vanishing.

export const REMINDER_TEMPLATES: readonly ReminderTemplate[] = ['first', 'second', 'final'];

export const REMINDER_LABELS: Record<ReminderTemplate, string> = {
  first: 'First reminder',
  second: 'Second reminder',
  final: 'Final reminder',
};

/** The settings column that holds each template. */
export const REMINDER_SETTING = {
  first: 'reminder_first',
  second: 'reminder_second',
  final: 'reminder_final',
} as const satisfies Record<ReminderTemplate, keyof SettingsRow>;

export const PLACEHOLDERS = [
  'client_name',
  'number',
  'amount_due',
  'due_date',
  'days_overdue',
  'issue_date',
  'business_name',
] as const;

export type Placeholder = (typeof PLACEHOLDERS)[number];

const BRACED = /\{([^{}\s]*)\}/g;

const known = (name: string): name is Placeholder =>
  (PLACEHOLDERS as readonly string[]).includes(name);

/** Each unknown placeholder once, in order of appearance, written as typed ("{amount}"). */
export function unknownPlaceholders(text: string): string[] {
  const found: string[] = [];
  for (const match of text.matchAll(BRACED)) {
    if (!known(match[1]) && !found.includes(match[0])) found.push(match[0]);
  }
  return found;
}

export function fillTemplate(text: string, values: Readonly<Record<Placeholder, string>>): string {
  return text.replace(BRACED, (whole, name: string) => (known(name) ? values[name] : whole));
}

/** Days past the due date; 0 when there is none or it has not passed. */
export function daysOverdue(dueDate: string, today: string): number {
  if (!dueDate) return 0;
  return Math.max(0, daysBetween(dueDate, today));
}

/** The template after the last one sent, staying on the final one once it was reached. */
export function nextTemplate(sent: readonly { template: string }[]): ReminderTemplate {
  const last =
    sent.length === 0
      ? -1
      : REMINDER_TEMPLATES.indexOf(sent[sent.length - 1].template as ReminderTemplate);
  return REMINDER_TEMPLATES[Math.min(last + 1, REMINDER_TEMPLATES.length - 1)];
}

export interface ReminderSubject {
  number: string;
  client_name: string;
  issue_date: string;
  due_date: string;
  currency: string;
  grand_total: number;
  amount_paid: number;
  credited?: number;
  biz_name: string;
}

export function reminderValues(
  doc: ReminderSubject,
  businessName: string,
  today: string,
): Record<Placeholder, string> {
  return {
    client_name: doc.client_name,
    number: doc.number,
    amount_due: formatMoney(Math.max(0, balanceDue(doc)), doc.currency),
    due_date: formatDate(doc.due_date),
    days_overdue: String(daysOverdue(doc.due_date, today)),
    issue_date: formatDate(doc.issue_date),
    business_name: doc.biz_name || businessName,
  };
}
