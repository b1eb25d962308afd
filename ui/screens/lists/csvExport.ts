import { todayIso } from '../../core';
import { CSV_FILTER, toCsv, type CsvCell } from '../../output/invoiceActions';
import { getPlatform } from '../../platform';
import { errorMessage, showToast } from '../../shell';

/**
 * Saves a table as "<base>-<today>.csv". A cancelled dialog is silent. A write
 * that fails after the user chose a place is reported: keeping quiet would
 * leave the user believing the file exists.
 */
export async function saveCsv(base: string, rows: readonly (readonly CsvCell[])[]): Promise<void> {
  try {
    const path = await getPlatform().saveFile(`${base}-${todayIso()}.csv`, toCsv(rows), CSV_FILTER);
    if (path) showToast('CSV exported');
  } catch (error) {
    showToast(errorMessage(error), 'error');
  }
}
