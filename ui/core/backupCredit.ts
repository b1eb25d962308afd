import { newId } from './text';
import type { ReminderRow } from './types';
import { type DataContext, type Statement, fullRowInsert } from './statements';
import type { TableName } from './schema';

// The backup members that came with credit notes and reminders. Credit-note
// links and refunds travel inside the invoice and payment rows; reminders are
// a member of their own. Each is optional in a file, so older files restore
// as they always did.

export interface CreditMembers {
  reminders: ReminderRow[];
}

export async function exportCreditMembers(ctx: DataContext): Promise<CreditMembers> {
  return {
    reminders: await ctx.db.select<ReminderRow>('SELECT * FROM reminders WHERE user_id = ?', [
      ctx.userId,
    ]),
  };
}

type FileRow = Record<string, unknown>;

/**
 * Goes first in a restore: reminders refer to the invoices the restore
 * deletes. Found through their invoices, whose index on the account and the
 * reminders' index on the invoice serve it; by user_id it would read every
 * account's reminders.
 */
export function clearCreditMembers(ctx: DataContext): Statement[] {
  return [
    {
      sql: 'DELETE FROM reminders WHERE invoice_id IN (SELECT id FROM invoices WHERE user_id = ?)',
      params: [ctx.userId],
    },
  ];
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
  pick: (row: FileRow, table: TableName, overrides: FileRow) => FileRow,
): Statement[] {
  return rows.map((row) => {
    const overrides = { id: newId(), invoice_id: mapId(row.invoice_id), user_id: ctx.userId };
    return fullRowInsert('reminders', pick(row, 'reminders', overrides));
  });
}
