import type { DataService, RunResult } from '../core';
import { errorMessage, showToast } from './toast';

/** "1 recurring invoice made", "3 recurring invoices made", or nothing when none were made. */
export function madeText(result: RunResult): string | null {
  const n = result.made.length;
  if (n === 0) return null;
  return `${n} recurring invoice${n === 1 ? '' : 's'} made`;
}

/** One line per schedule that stopped, naming its client and the reason. */
export function failureTexts(result: RunResult): string[] {
  return result.failures.map(
    (f) => `Recurring invoice for ${f.client_name || 'a client'} not made: ${f.message}`,
  );
}

/**
 * Makes the due invoices and says what happened. `quiet` leaves out the
 * "nothing was due" note, for the run at sign-in.
 */
export async function runDueInvoices(repo: DataService, quiet: boolean): Promise<RunResult | null> {
  try {
    const result = await repo.makeDueInvoices();
    const made = madeText(result);
    if (made) showToast(made);
    else if (!quiet && result.failures.length === 0) showToast('No recurring invoices are due');
    for (const text of failureTexts(result)) showToast(text, 'error');
    return result;
  } catch (error) {
    showToast(errorMessage(error), 'error');
    return null;
  }
}
