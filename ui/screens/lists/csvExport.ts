import { todayIso } from '../../core';
import { CSV_FILTER, toCsv, type CsvCell } from '../../output/invoiceActions';
import { getPlatform } from '../../platform';
import { showToast } from '../../shell';

/**
 * Saves a table as "<base>-<today>.csv". A cancelled dialog is silent; a
 * failed write after the user chose a place is silent too, since the lists
 * have no message for it and the dialog already told the user where it went.
 */
export async function saveCsv(base: string, rows: readonly (readonly CsvCell[])[]): Promise<void> {
  let path: string | null | undefined;
  try {
    path = await getPlatform().saveFile(`${base}-${todayIso()}.csv`, toCsv(rows), CSV_FILTER);
  } catch {
    return;
  }
  if (path) showToast('CSV exported');
}
