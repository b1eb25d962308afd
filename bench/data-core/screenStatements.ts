// The SQL each screen waits on when it opens, captured from the screens' own
// service calls and timed one statement at a time, so a slow statement shows
// by name beside the screen's whole set.
import { DataService } from '../../ui/core/dataService';
import type { Sql, SqlValue } from '../../ui/platform/types';
import { median } from '../lib/timing';

export interface ScreenStatement {
  screen: string;
  /** The service call that sent it. */
  call: string;
  sql: string;
  params: SqlValue[];
}

/** Runs a statement `reps` times and returns each run's milliseconds. */
export type StatementTimer = (sql: string, params: SqlValue[], reps: number) => Promise<number[]>;

const TODAY = '2025-06-15';
const NO_FILTERS = { search: '', status: '', currency: '', from: '', to: '', today: TODAY };
const NO_PAYMENT_FILTERS = { search: '', method: '', from: '', to: '' };

/** What each screen asks for on opening (and on a search keystroke), as the screens ask it. */
const SCREENS: readonly [string, readonly [string, (repo: DataService) => Promise<unknown>][]][] = [
  [
    'invoices',
    [
      ['documentPage', (r) => r.documentPage({ docType: 'invoice', ...NO_FILTERS }, 50)],
      ['currencyPositions', (r) => r.currencyPositions('invoice')],
    ],
  ],
  [
    'invoices, search "ann"',
    [
      [
        'documentPage',
        (r) => r.documentPage({ docType: 'invoice', ...NO_FILTERS, search: 'ann' }, 50),
      ],
    ],
  ],
  [
    'dashboard',
    [
      ['currencyPositions', (r) => r.currencyPositions()],
      ['recentInvoiceRows', (r) => r.recentInvoiceRows(6)],
      ['listPayments', (r) => r.listPayments(6)],
      ['recentMade', (r) => r.recentMade(5)],
      ['invoiceSums', (r) => r.invoiceSums('USD', TODAY)],
      ['monthSums', (r) => r.monthSums('USD', '2024-07', '2025-06', 5000)],
      ['overdueRows', (r) => r.overdueRows('USD', TODAY, 8)],
    ],
  ],
  [
    'payments',
    [
      ['paymentRows', (r) => r.paymentRows(NO_PAYMENT_FILTERS, 100000, 500)],
      ['paymentSums', (r) => r.paymentSums(NO_PAYMENT_FILTERS, 100000)],
    ],
  ],
  [
    'payments, search "ann"',
    [
      ['paymentRows', (r) => r.paymentRows({ ...NO_PAYMENT_FILTERS, search: 'ann' }, 100000, 500)],
      ['paymentSums', (r) => r.paymentSums({ ...NO_PAYMENT_FILTERS, search: 'ann' }, 100000)],
    ],
  ],
  ['clients', [['clientListRows', (r) => r.clientListRows()]]],
];

/** Every select the screens send, in the order sent, through a service over `sql`. */
export async function captureScreenStatements(
  sql: Sql,
  userId: string,
): Promise<ScreenStatement[]> {
  const captured: ScreenStatement[] = [];
  let screen = '';
  let call = '';
  const recording: Sql = {
    execute: (query, params) => sql.execute(query, params),
    batch: (statements, options) => sql.batch(statements, options),
    select: (query, params = []) => {
      captured.push({ screen, call, sql: query, params });
      return sql.select(query, params);
    },
  };
  const repo = new DataService(recording, userId);
  for (const [name, calls] of SCREENS) {
    screen = name;
    for (const [label, run] of calls) {
      call = label;
      await run(repo);
    }
  }
  return captured;
}

/**
 * One line per statement (median of `reps` runs after one untimed run) and
 * one per screen: the sum of its statements, which is what the screen waits
 * on when they run one after another.
 */
export async function screenStatementLines(
  statements: readonly ScreenStatement[],
  time: StatementTimer,
  reps: number,
): Promise<{ screen: string; call: string; ms: number }[]> {
  const lines: { screen: string; call: string; ms: number }[] = [];
  const totals = new Map<string, number>();
  for (const s of statements) {
    await time(s.sql, s.params, 1);
    const ms = median(await time(s.sql, s.params, reps));
    lines.push({ screen: s.screen, call: s.call, ms });
    totals.set(s.screen, (totals.get(s.screen) ?? 0) + ms);
  }
  for (const [screen, ms] of totals) lines.push({ screen, call: '(all, one after another)', ms });
  return lines;
}
