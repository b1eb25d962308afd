// The interface keeps two small values of its own in local storage. Storage
// may be unavailable (private windows, a broken profile); every failure is
// swallowed: a failed read is an absent key, a failed write is lost.

export const SESSION_USER_KEY = 'session-user';
export const THEME_KEY = 'theme';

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
