import { describe, expect, it } from 'vitest';
import {
  describeFrequency,
  duePeriods,
  fillPlaceholders,
  nextIssueDate,
  placeholderValues,
  type Recurrence,
  type ScheduleState,
  scheduleStatus,
} from './recurrence';
import type { Frequency } from './types';

const every = (frequency: Frequency, interval_count = 1, anchor_day = 1): Recurrence => ({
  frequency,
  interval_count,
  anchor_day,
});

/** Walks `steps` periods from `start` and lists every date reached. */
function walk(start: string, r: Recurrence, steps: number): string[] {
  const dates = [start];
  for (let i = 0; i < steps; i++) dates.push(nextIssueDate(dates[dates.length - 1], r));
  return dates;
}

describe('next issue dates', () => {
  const cases: [string, string, Recurrence, number, string[]][] = [
    [
      'monthly on the 31st falls back to each month end and returns to the 31st',
      '2027-01-31',
      every('month', 1, 31),
      4,
      ['2027-01-31', '2027-02-28', '2027-03-31', '2027-04-30', '2027-05-31'],
    ],
    [
      'monthly on the 30th reaches 29 February in a leap year',
      '2028-01-30',
      every('month', 1, 30),
      2,
      ['2028-01-30', '2028-02-29', '2028-03-30'],
    ],
    [
      'monthly across the year end',
      '2026-11-15',
      every('month', 1, 15),
      3,
      ['2026-11-15', '2026-12-15', '2027-01-15', '2027-02-15'],
    ],
    [
      'every 2 months from 31 December',
      '2026-12-31',
      every('month', 2, 31),
      3,
      ['2026-12-31', '2027-02-28', '2027-04-30', '2027-06-30'],
    ],
    [
      'yearly from 29 February keeps it for the next leap year',
      '2028-02-29',
      every('year', 1, 29),
      4,
      ['2028-02-29', '2029-02-28', '2030-02-28', '2031-02-28', '2032-02-29'],
    ],
    [
      'every 2 weeks across a year end',
      '2026-12-17',
      every('week', 2),
      3,
      ['2026-12-17', '2026-12-31', '2027-01-14', '2027-01-28'],
    ],
    [
      'every 3 days over the end of February',
      '2027-02-25',
      every('day', 3),
      2,
      ['2027-02-25', '2027-02-28', '2027-03-03'],
    ],
    [
      'daily over 29 February',
      '2028-02-28',
      every('day'),
      2,
      ['2028-02-28', '2028-02-29', '2028-03-01'],
    ],
    [
      'weekly over a clock change (last Sunday of March)',
      '2027-03-22',
      every('week'),
      2,
      ['2027-03-22', '2027-03-29', '2027-04-05'],
    ],
  ];
  it.each(cases)('%s', (_what, start, r, steps, expected) => {
    expect(walk(start, r, steps)).toEqual(expected);
  });
});

describe('due periods and status', () => {
  const monthly: ScheduleState = {
    ...every('month', 1, 15),
    next_issue_date: '2027-01-15',
    end_kind: 'never',
    end_count: 0,
    end_date: '',
    active: 1,
    made_count: 0,
  };
  const cases: [string, Partial<ScheduleState>, string, string[], string][] = [
    ['nothing before the next date', {}, '2027-01-14', [], 'Active'],
    ['the next date itself', {}, '2027-01-15', ['2027-01-15'], 'Active'],
    [
      'three missed periods while closed, oldest first',
      {},
      '2027-04-14',
      ['2027-01-15', '2027-02-15', '2027-03-15'],
      'Active',
    ],
    [
      'an end after 3 invoices with 1 made stops after two more',
      { end_kind: 'count', end_count: 3, made_count: 1 },
      '2027-12-31',
      ['2027-01-15', '2027-02-15'],
      'Active',
    ],
    [
      'an end after N already reached',
      { end_kind: 'count', end_count: 2, made_count: 2 },
      '2027-12-31',
      [],
      'Ended',
    ],
    [
      'an end date makes its own day and nothing after',
      { end_kind: 'date', end_date: '2027-03-15' },
      '2027-12-31',
      ['2027-01-15', '2027-02-15', '2027-03-15'],
      'Active',
    ],
    [
      'an end date already passed',
      { end_kind: 'date', end_date: '2027-01-14' },
      '2027-12-31',
      [],
      'Ended',
    ],
    ['a paused schedule makes nothing', { active: 0 }, '2027-12-31', [], 'Paused'],
    [
      'a paused schedule that has ended reads as ended',
      { active: 0, end_kind: 'count', end_count: 1, made_count: 1 },
      '2027-12-31',
      [],
      'Ended',
    ],
  ];
  it.each(cases)('%s', (_what, patch, today, expected, status) => {
    const s = { ...monthly, ...patch };
    expect(duePeriods(s, today)).toEqual(expected);
    expect(scheduleStatus(s)).toBe(status);
  });
});

describe('frequency in words', () => {
  const cases: [Recurrence, string, string][] = [
    [every('month', 1, 15), '2027-01-15', 'Every month on the 15th'],
    [every('month', 3, 1), '2027-01-01', 'Every 3 months on the 1st'],
    [every('month', 1, 2), '2027-01-02', 'Every month on the 2nd'],
    [every('month', 1, 3), '2027-01-03', 'Every month on the 3rd'],
    [every('month', 1, 11), '2027-01-11', 'Every month on the 11th'],
    [every('month', 1, 12), '2027-01-12', 'Every month on the 12th'],
    [every('month', 1, 22), '2027-01-22', 'Every month on the 22nd'],
    [every('month', 1, 31), '2027-02-28', 'Every month on the 31st'],
    [every('week', 2), '2027-01-04', 'Every 2 weeks'],
    [every('week', 1), '2027-01-04', 'Every week'],
    [every('day', 10), '2027-01-04', 'Every 10 days'],
    [every('year', 1, 29), '2029-02-28', 'Every year on 29 February'],
  ];
  it.each(cases)('%o gives %s', (r, next, text) => {
    expect(describeFrequency(r, next)).toBe(text);
  });
});

describe('placeholders', () => {
  const cases: [string, Recurrence, Record<string, string>][] = [
    [
      '2027-01-01',
      every('month', 1, 1),
      {
        month: 'January 2027',
        year: '2027',
        period: '1 Jan 2027 – 31 Jan 2027',
        next_month: 'February 2027',
      },
    ],
    [
      '2026-12-15',
      every('month', 1, 15),
      {
        month: 'December 2026',
        year: '2026',
        period: '15 Dec 2026 – 14 Jan 2027',
        next_month: 'January 2027',
      },
    ],
    [
      '2028-01-31',
      every('month', 1, 31),
      {
        month: 'January 2028',
        year: '2028',
        period: '31 Jan 2028 – 28 Feb 2028',
        next_month: 'February 2028',
      },
    ],
    [
      '2026-12-28',
      every('week', 1),
      {
        month: 'December 2026',
        year: '2026',
        period: '28 Dec 2026 – 3 Jan 2027',
        next_month: 'January 2027',
      },
    ],
    [
      '2027-09-01',
      every('year', 1, 1),
      {
        month: 'September 2027',
        year: '2027',
        period: '1 Sept 2027 – 31 Aug 2028',
        next_month: 'October 2027',
      },
    ],
  ];
  it.each(cases)('for an invoice issued %s', (issue, r, expected) => {
    expect(placeholderValues(issue, r)).toEqual(expected);
  });

  it('replaces every known name, repeated ones too, and leaves other braces as typed', () => {
    const values = placeholderValues('2027-01-01', every('month'));
    expect(
      fillPlaceholders(
        'Retainer {month} ({period}); {month} again, {year}, then {next_month}. {client} {Month} {month',
        values,
      ),
    ).toBe(
      'Retainer January 2027 (1 Jan 2027 – 31 Jan 2027); January 2027 again, 2027, then February 2027. {client} {Month} {month',
    );
  });
});
