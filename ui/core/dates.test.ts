import { describe, expect, it } from 'vitest';
import { addDays, formatDate, nowIso, todayIso } from './dates';

describe('todayIso', () => {
  it.each<[Date, string]>([
    [new Date(2025, 2, 5, 0, 0, 1), '2025-03-05'],
    [new Date(2025, 11, 31, 23, 59, 59), '2025-12-31'],
    [new Date(2024, 1, 29, 12), '2024-02-29'],
  ])('local date of %s is %s', (t, iso) => {
    expect(todayIso(t)).toBe(iso);
  });

  it('defaults to now', () => {
    const before = todayIso(new Date());
    const got = todayIso();
    expect([before, todayIso(new Date())]).toContain(got);
  });
});

describe('addDays', () => {
  it.each<[string, number, string]>([
    ['2025-01-31', 30, '2025-03-02'],
    ['2025-01-31', 0, '2025-01-31'],
    ['2025-02-30', 0, '2025-03-02'],
    ['2024-02-28', 1, '2024-02-29'],
    ['2025-12-31', 1, '2026-01-01'],
    ['2025-01-01', -1, '2024-12-31'],
    ['2025-03-01', -1, '2025-02-28'],
    ['2025-03-30', 7, '2025-04-06'],
    ['2025-10-25', 7, '2025-11-01'],
    // the Date constructor's two-digit-year rule must not apply
    ['0050-06-01', 1, '50-06-02'],
  ])('%s plus %s is %s', (date, n, result) => {
    expect(addDays(date, n)).toBe(result);
  });
});

describe('formatDate', () => {
  it.each<[string | null | undefined, string]>([
    ['', '—'],
    [null, '—'],
    [undefined, '—'],
    ['2025-03-05', '05 Mar 2025'],
    ['2025-09-10', '10 Sept 2025'],
    ['2025-01-01', '01 Jan 2025'],
    ['2025-12-31', '31 Dec 2025'],
    ['2025-06-07', '07 Jun 2025'],
    ['2024-13-01', '01 Jan 2025'],
    ['2025-02-29', '01 Mar 2025'],
    ['2025-00-10', '2025-00-10'],
    ['2025-05-00', '2025-05-00'],
    ['0000-05-01', '0000-05-01'],
    ['2025-05', '2025-05'],
    ['not a date', 'not a date'],
    ['2025-ab-01', '2025-ab-01'],
  ])('formatDate(%s) = %s', (date, text) => {
    expect(formatDate(date)).toBe(text);
  });

  it('names every month from the fixed English (UK) table', () => {
    const months = Array.from({ length: 12 }, (_, i) =>
      formatDate(`2025-${String(i + 1).padStart(2, '0')}-15`),
    );
    expect(months.map((m) => m.split(' ')[1])).toEqual([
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
    ]);
  });
});

describe('nowIso', () => {
  it('is an ISO-8601 UTC timestamp with milliseconds', () => {
    expect(nowIso()).toMatch(/^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z$/);
  });
});
