import { AuthService, runMigrations, type UserRow } from '../core';
import { initPlatform } from '../platform';
import { readStored, SESSION_USER_KEY } from './storage';

export interface BootResult {
  auth: AuthService;
  rememberedUser: UserRow | null;
}

/**
 * Opens the database, brings its schema up to date and looks up the
 * remembered user. Only the first three steps can fail the boot; a
 * remembered id that cannot be read back just means "signed out" (the
 * stale id stays stored until the next sign-in or log-out).
 */
export async function boot(): Promise<BootResult> {
  const platform = await initPlatform();
  await runMigrations(platform.sql);
  const auth = new AuthService(platform.sql);
  let rememberedUser: UserRow | null = null;
  const rememberedId = readStored(SESSION_USER_KEY);
  if (rememberedId) {
    try {
      rememberedUser = (await auth.getUser(rememberedId)) ?? null;
    } catch {
      rememberedUser = null;
    }
  }
  return { auth, rememberedUser };
}
