// The backup members added after the first file format: saved items and
// recurring schedules with their templates and the periods they made. Each is
// optional in a file, so a file without them restores them as empty.
import type { MadeRow, SavedItemRow, ScheduleItemRow, ScheduleRow } from './types';
import { type DataContext, type Statement, fullRowInsert } from './statements';
import type { TableName } from './schema';
import { newId } from './text';

/** The version a file carries once it holds any of these members. */

export interface SavedRecurringMembers {
  saved_items: SavedItemRow[];
  recurring_schedules: ScheduleRow[];
  recurring_items: ScheduleItemRow[];
  recurring_made: MadeRow[];
}

export async function exportSavedRecurring(ctx: DataContext): Promise<SavedRecurringMembers> {
  const user = [ctx.userId];
  const ofSchedules = 'schedule_id IN (SELECT id FROM recurring_schedules WHERE user_id = ?)';
  return {
    saved_items: await ctx.db.select<SavedItemRow>(
      'SELECT * FROM saved_items WHERE user_id = ?',
      user,
    ),
    recurring_schedules: await ctx.db.select<ScheduleRow>(
      'SELECT * FROM recurring_schedules WHERE user_id = ?',
      user,
    ),
    recurring_items: await ctx.db.select<ScheduleItemRow>(
      `SELECT * FROM recurring_items WHERE ${ofSchedules}`,
      user,
    ),
    recurring_made: await ctx.db.select<MadeRow>(
      `SELECT * FROM recurring_made WHERE ${ofSchedules}`,
      user,
    ),
  };
}

type FileRow = Record<string, unknown>;

/** What the restore of the older members lends this one, so both read rows and ids the same way. */
export interface RestoreTools {
  rowList: (value: unknown, missingAllowed: boolean) => FileRow[];
  rowValues: (row: FileRow, table: TableName, overrides: FileRow) => FileRow;
  /** The restore's one id map: links to clients and invoices land on their new ids. */
  mapId: (id: unknown) => string | null;
}

export interface SavedRecurringRestore {
  counts: Record<keyof SavedRecurringMembers, number>;
  /** Run after the older members' deletions. */
  deletes: Statement[];
  /** Run after the older members' inserts, which these rows refer to. */
  inserts: Statement[];
}

/** Reads and checks the members (refusing a malformed one) before anything is sent. */
export function restoreSavedRecurring(
  ctx: DataContext,
  doc: FileRow,
  tools: RestoreTools,
): SavedRecurringRestore {
  const user = ctx.userId;
  const lists = {
    saved_items: tools.rowList(doc.saved_items, true),
    recurring_schedules: tools.rowList(doc.recurring_schedules, true),
    recurring_items: tools.rowList(doc.recurring_items, true),
    recurring_made: tools.rowList(doc.recurring_made, true),
  };
  const ownId = (id: unknown) => tools.mapId(id) ?? newId();
  const rows = (table: TableName, list: FileRow[], overrides: (row: FileRow) => FileRow) =>
    list.map((row) => fullRowInsert(table, tools.rowValues(row, table, overrides(row))));
  return {
    counts: {
      saved_items: lists.saved_items.length,
      recurring_schedules: lists.recurring_schedules.length,
      recurring_items: lists.recurring_items.length,
      recurring_made: lists.recurring_made.length,
    },
    deletes: [
      { sql: 'DELETE FROM saved_items WHERE user_id = ?', params: [user] },
      // Templates and made periods go with their schedules.
      { sql: 'DELETE FROM recurring_schedules WHERE user_id = ?', params: [user] },
    ],
    inserts: [
      ...rows('saved_items', lists.saved_items, () => ({ id: newId(), user_id: user })),
      ...rows('recurring_schedules', lists.recurring_schedules, (row) => ({
        id: ownId(row.id),
        user_id: user,
        client_id: tools.mapId(row.client_id),
      })),
      ...rows('recurring_items', lists.recurring_items, (row) => ({
        id: newId(),
        schedule_id: tools.mapId(row.schedule_id),
      })),
      ...rows('recurring_made', lists.recurring_made, (row) => ({
        schedule_id: tools.mapId(row.schedule_id),
        invoice_id: tools.mapId(row.invoice_id),
      })),
    ],
  };
}
