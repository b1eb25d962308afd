import { todayIso } from '../core';

/** "backup-" + the e-mail with every non-ASCII-alphanumeric as "_" + "-" + date + ".json". */
export function autoBackupFileName(email: string, today: string): string {
  return `backup-${email.replace(/[^A-Za-z0-9]/gu, '_')}-${today}.json`;
}

/** Whether `last_backup_at` falls on today's local date; empty or unreadable never does. */
export function backedUpToday(
  lastBackupAt: string | null | undefined,
  now: Date = new Date(),
): boolean {
  if (!lastBackupAt) return false;
  const at = new Date(lastBackupAt);
  if (Number.isNaN(at.getTime())) return false;
  return todayIso(at) === todayIso(now);
}
