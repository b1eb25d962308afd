// The interface keeps a few small values of its own in local storage. Storage
// may be unavailable (private windows, a broken profile); every failure is
// swallowed: a failed read is an absent key, a failed write is lost.

export const SESSION_USER_KEY = 'session-user';
export const THEME_KEY = 'theme';
export const AUTO_BACKUP_FAILURE_KEY = 'auto-backup-failure';

export function readStored(key: string): string | null {
  try {
    return window.localStorage.getItem(key);
  } catch {
    return null;
  }
}

export function writeStored(key: string, value: string | null): void {
  try {
    if (value === null) window.localStorage.removeItem(key);
    else window.localStorage.setItem(key, value);
  } catch {
    // storage unavailable: nothing to do
  }
}

/** Remembers the signed-in user for the next start, or forgets it with null. */
export function rememberUser(userId: string | null | undefined): void {
  writeStored(SESSION_USER_KEY, userId ? userId : null);
}

/** The automatic backup that could not be written: the day it was tried and why it failed. */
export interface AutoBackupFailure {
  date: string;
  message: string;
}

/**
 * Kept per account, so that a failed backup is tried again the next day, not
 * on every page load, and the backup tab can say what went wrong.
 */
export function readAutoBackupFailure(userId: string): AutoBackupFailure | null {
  try {
    const all = JSON.parse(readStored(AUTO_BACKUP_FAILURE_KEY) ?? '{}') as Record<
      string,
      AutoBackupFailure
    >;
    const found = all[userId];
    return found && typeof found.date === 'string' && typeof found.message === 'string'
      ? found
      : null;
  } catch {
    return null;
  }
}

export function recordAutoBackupFailure(userId: string, failure: AutoBackupFailure | null): void {
  let all: Record<string, AutoBackupFailure> = {};
  try {
    all = JSON.parse(readStored(AUTO_BACKUP_FAILURE_KEY) ?? '{}') as Record<
      string,
      AutoBackupFailure
    >;
  } catch {
    // a damaged record is replaced
  }
  if (failure) all[userId] = failure;
  else delete all[userId];
  writeStored(AUTO_BACKUP_FAILURE_KEY, Object.keys(all).length > 0 ? JSON.stringify(all) : null);
}
