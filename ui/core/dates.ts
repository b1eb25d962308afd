// Calendar dates travel as YYYY-MM-DD text in local time and compare as text;
// timestamps are ISO-8601 UTC with milliseconds.

// English (United Kingdom) abbreviations as a fixed table: engines disagree on
// locale data ("Sep" against "Sept"), and documents must read the same in all.
export const MONTHS_EN_GB = [
  'Jan',
  'Feb',
  'Mar',
  'Apr',
  'May',
  'Jun',
  'Jul',
  'Aug',
  'Sept',
  'Oct',
  'Nov',
  'Dec',
];

const pad2 = (n: number): string => String(n).padStart(2, '0');

/**
 * The local date with day and month carried over their ends. Built at noon and
 * through setFullYear so that neither a midnight clock change nor the
 * two-digit-year rule of the Date constructor moves it.
 */
function localDate(year: number, month: number, day: number): Date {
  const d = new Date(2000, 0, 1, 12);
  d.setFullYear(year, month - 1, day);
  return d;
}

export function todayIso(t: Date | number = new Date()): string {
  const d = typeof t === 'number' ? new Date(t) : t;
  return `${d.getFullYear()}-${pad2(d.getMonth() + 1)}-${pad2(d.getDate())}`;
}

export function addDays(date: string, days: number): string {
  const [y, m, d] = date.split('-').map(Number);
  return todayIso(localDate(y, m, d + days));
}

/** "05 Mar 2025"; an em dash for no date; text that is not a date comes back unchanged. */
export function formatDate(date: string | null | undefined): string {
  if (!date) return '—';
  const parts = String(date).split('-');
  if (parts.length < 3) return date;
  const [y, m, d] = parts.slice(0, 3).map(Number);
  if (!y || !m || !d) return date;
  const at = localDate(y, m, d);
  return `${pad2(at.getDate())} ${MONTHS_EN_GB[at.getMonth()]} ${at.getFullYear()}`;
}

export function nowIso(): string {
  return new Date().toISOString();
}

/** Whole calendar days from one YYYY-MM-DD date to another (negative when `to` is earlier); no clock change counts. */
export function daysBetween(from: string, to: string): number {
  const utc = (date: string) => {
    const [y, m, d] = date.split('-').map(Number);
    return Date.UTC(y, m - 1, d);
  };
  return Math.round((utc(to) - utc(from)) / 86400000);
}
