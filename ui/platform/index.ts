import type { HostInternals, Platform } from './types';

export type {
  BatchOptions,
  FileData,
  FileFilter,
  HostInternals,
  Platform,
  PlatformKind,
  Sql,
  SqlStatement,
  SqlValue,
  StatementSequence,
} from './types';

let current: Platform | null = null;

/**
 * Creates the one Platform of this page load on the first call. Each variant
 * is its own module so only the one that applies is fetched.
 */
export async function initPlatform(): Promise<Platform> {
  if (current) return current;
  const host = (globalThis as { __HOST_INTERNALS__?: HostInternals }).__HOST_INTERNALS__;
  let created: Platform;
  if (host) {
    const { createDesktopPlatform } = await import('./desktop');
    created = await createDesktopPlatform(host);
  } else {
    const { createWebPlatform } = await import('./web');
    created = createWebPlatform();
  }
  current = created;
  return created;
}

export function getPlatform(): Platform {
  if (!current) throw new Error('Platform not initialised');
  return current;
}
