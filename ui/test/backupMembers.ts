// The members of a version 2 backup file in the order they are written, as the
// data-core tests and the browser's backup download both expect them. Kept
// apart from dataCore.ts so that the browser tests can import it without
// pulling in a second copy of vitest.
export const BACKUP_MEMBERS = [
  'app',
  'version',
  'exported_at',
  'settings',
  'clients',
  'invoices',
  'items',
  'payments',
  'saved_items',
  'recurring_schedules',
  'recurring_items',
  'recurring_made',
  'reminders',
];
