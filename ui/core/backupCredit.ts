import { AppError } from './errors';
import { newId } from './text';
import type { ReminderRow } from './types';
import { type DataContext, type Statement, insertStatement } from './statements';
import { TABLE_COLUMNS } from './schema';

// The backup members that came with credit notes and reminders. Credit-note
// links and refunds travel inside the invoice and payment rows; reminders are
// a member of their own. Each is optional in a file, so older files restore
// as they always did.

/** The newest backup format this program writes and reads. */
export const BACKUP_VERSION = 2;

export const NEWER_BACKUP = 'This backup was made by a newer version of the program.';

export interface CreditMembers {
  reminders: ReminderRow[];
}

export async function exportCreditMembers(ctx: DataContext): Promise<CreditMembers> {
  return {
    reminders: await ctx.db.select<ReminderRow>('SELECT * FROM reminders WHERE user_id = ?', [ctx.userId]),
  };
}

/** Refuses, before anything changes, a file written by a later version than this program. */
export function checkBackupVersion(version: unknown): void {
  if (typeof version === 'number' && version > BACKUP_VERSION) throw new AppError(NEWER_BACKUP);
}

type FileRow = Record<string, unknown>;

/** Goes first in a restore: reminders refer to the invoices the restore deletes. */
export function clearCreditMembers(ctx: DataContext): Statement[] {
  return [{ sql: 'DELETE FROM reminders WHERE user_id = ?', params: [ctx.userId] }];
}

/**
 * The statements that insert the file's reminders.
 * `rows` were checked to be row objects; `mapId` is the restore's own id
 * mapper, so a reminder follows its invoice to the invoice's new id.
 */
export function restoreCreditMembers(
  ctx: DataContext,
  rows: readonly FileRow[],
  mapId: (id: unknown) => string | null,
  pick: (row: FileRow, columns: readonly string[], overrides: FileRow) => FileRow,
): Statement[] {
  return rows.map((row) => {
    const overrides = { id: newId(), invoice_id: mapId(row.invoice_id), user_id: ctx.userId };
    return insertStatement('reminders', pick(row, TABLE_COLUMNS.reminders, overrides));
  });
}
