// The calendar arithmetic of recurring schedules: pure, in local calendar
// dates (YYYY-MM-DD text), with no database and no clock of its own.
import { addDays, MONTHS_EN_GB } from './dates';
import type { EndKind, Frequency } from './types';

export const FREQUENCIES: readonly Frequency[] = ['day', 'week', 'month', 'year'];

export interface Recurrence {
  frequency: Frequency;
  /** Every how many days, weeks, months or years. */
  interval_count: number;
  /** The day of the month that month and year steps keep, falling back to the month's last day. */
  anchor_day: number;
}

export interface ScheduleState extends Recurrence {
  next_issue_date: string;
  end_kind: EndKind;
  end_count: number;
  end_date: string;
  active: number | boolean;
  made_count: number;
}

export type ScheduleStatus = 'Active' | 'Paused' | 'Ended';

const MONTH_NAMES = [
  'January',
  'February',
  'March',
  'April',
  'May',
  'June',
  'July',
  'August',
  'September',
  'October',
  'November',
  'December',
];

function parts(date: string): [number, number, number] {
  const [y, m, d] = date.split('-').map(Number);
  return [y, m, d];
}

const pad2 = (n: number): string => String(n).padStart(2, '0');

export function daysInMonth(year: number, month: number): number {
  // Day 0 of the next month is this month's last day; UTC keeps clock changes out.
  return new Date(Date.UTC(year, month, 0)).getUTCDate();
}

/** The day `months` after `date`'s month, on the anchor day or that month's last day. */
function addMonths(date: string, months: number, anchorDay: number): string {
  const [y, m] = parts(date);
  const index = y * 12 + (m - 1) + months;
  const year = Math.floor(index / 12);
  const month = (index % 12) + 1;
  const day = Math.min(anchorDay, daysInMonth(year, month));
  return `${String(year).padStart(4, '0')}-${pad2(month)}-${pad2(day)}`;
}

/** The issue date of the period after the one that starts on `date`. */
export function nextIssueDate(date: string, r: Recurrence): string {
  const n = Math.max(1, Math.trunc(r.interval_count) || 1);
  switch (r.frequency) {
    case 'day':
      return addDays(date, n);
    case 'week':
      return addDays(date, 7 * n);
    case 'month':
      return addMonths(date, n, r.anchor_day);
    case 'year':
      return addMonths(date, 12 * n, r.anchor_day);
  }
}

/** The first date of the series through `start` that falls after `today`. */
export function firstDateAfter(start: string, r: Recurrence, today: string): string {
  let date = start;
  while (date <= today) date = nextIssueDate(date, r);
  return date;
}

/** The day of the month a schedule starting on `date` keeps. */
export function anchorDayOf(date: string): number {
  return parts(date)[2];
}

/** Whether the schedule has made its last invoice: after N invoices, or its next date past the end date. */
export function hasEnded(s: ScheduleState): boolean {
  if (s.end_kind === 'count') return s.made_count >= s.end_count;
  if (s.end_kind === 'date') return s.end_date !== '' && s.next_issue_date > s.end_date;
  return false;
}

export function scheduleStatus(s: ScheduleState): ScheduleStatus {
  if (hasEnded(s)) return 'Ended';
  return Number(s.active) ? 'Active' : 'Paused';
}

/**
 * The issue dates still to make on `today`, oldest first: one per period
 * whose date has come, stopping where the schedule ends. A paused or ended
 * schedule makes none.
 */
export function duePeriods(s: ScheduleState, today: string): string[] {
  const due: string[] = [];
  if (!Number(s.active)) return due;
  let state = { ...s };
  while (!hasEnded(state) && state.next_issue_date <= today) {
    due.push(state.next_issue_date);
    state = {
      ...state,
      next_issue_date: nextIssueDate(state.next_issue_date, s),
      made_count: state.made_count + 1,
    };
  }
  return due;
}

function ordinal(n: number): string {
  const tens = n % 100;
  if (tens >= 11 && tens <= 13) return `${n}th`;
  return `${n}${['th', 'st', 'nd', 'rd'][n % 10] ?? 'th'}`;
}

const UNIT_WORDS: Record<Frequency, string> = {
  day: 'day',
  week: 'week',
  month: 'month',
  year: 'year',
};

/** "Every month on the 15th", "Every 2 weeks", "Every year on 29 February". */
export function describeFrequency(r: Recurrence, nextDate: string): string {
  const n = Math.max(1, Math.trunc(r.interval_count) || 1);
  const every =
    n === 1 ? `Every ${UNIT_WORDS[r.frequency]}` : `Every ${n} ${UNIT_WORDS[r.frequency]}s`;
  if (r.frequency === 'month') return `${every} on the ${ordinal(r.anchor_day)}`;
  if (r.frequency === 'year')
    return `${every} on ${r.anchor_day} ${MONTH_NAMES[parts(nextDate)[1] - 1]}`;
  return every;
}

export type PlaceholderValues = Record<'month' | 'year' | 'period' | 'next_month', string>;

function shortDate(date: string): string {
  const [y, m, d] = parts(date);
  return `${d} ${MONTHS_EN_GB[m - 1]} ${y}`;
}

/** What the placeholders stand for in the invoice of the period that starts on `issueDate`. */
export function placeholderValues(issueDate: string, r: Recurrence): PlaceholderValues {
  const [y, m] = parts(issueDate);
  const following = addMonths(issueDate, 1, 1);
  const [ny, nm] = parts(following);
  const periodEnd = addDays(nextIssueDate(issueDate, r), -1);
  return {
    month: `${MONTH_NAMES[m - 1]} ${y}`,
    year: String(y),
    period: `${shortDate(issueDate)} – ${shortDate(periodEnd)}`,
    next_month: `${MONTH_NAMES[nm - 1]} ${ny}`,
  };
}

/** Replaces `{month}`, `{year}`, `{period}` and `{next_month}`; any other braces stay as typed. */
export function fillPlaceholders(text: string, values: PlaceholderValues): string {
  return text.replace(
    /\{(month|year|period|next_month)\}/gu,
    (_, key: keyof PlaceholderValues) => values[key],
  );
}
