import type { FileFilter, Platform, Sql, SqlStatement, SqlValue } from './types';
import { wellFormedValue } from './wellFormed';

export interface WebPlatformOptions {
  /** Origin of the SQL endpoint; the page's own origin when absent. */
  baseUrl?: string;
  /** Replaces the global fetch (tests add their session cookie this way). */
  fetch?: typeof fetch;
}

const BACKUP_KEY = 'auto-backup';
/** Long enough for the browser to have taken the download. */
const RELEASE_AFTER_MS = 5000;

/** Talks to the SQL endpoint of the server that served the page. */
export function createWebPlatform(options: WebPlatformOptions = {}): Platform {
  const endpoint = options.baseUrl ? new URL('/api/sql', options.baseUrl).href : '/api/sql';
  const send = options.fetch ?? ((input, init) => fetch(input, init));

  async function request(body: object): Promise<unknown> {
    const res = await send(endpoint, {
      method: 'POST',
      headers: { 'content-type': 'application/json' },
      body: JSON.stringify(wellFormedValue(body)),
    });
    const reply = (await res.json()) as { rows?: unknown; error?: unknown } | null;
    if (!res.ok) {
      const text = reply && typeof reply.error === 'string' && reply.error !== '' ? reply.error : 'Database error';
      throw new Error(text);
    }
    return reply?.rows;
  }

  const sql: Sql = {
    async execute(query: string, params?: SqlValue[]) {
      await request({ mode: 'run', sql: query, params: params ?? [] });
    },
    async select<T>(query: string, params?: SqlValue[]) {
      return (await request({ mode: 'all', sql: query, params: params ?? [] })) as T[];
    },
    async batch(statements: SqlStatement[]) {
      await request({
        mode: 'batch',
        statements: statements.map((s) => ({ sql: s.sql, params: s.params ?? [] })),
      });
    },
  };

  async function saveFile(name: string, data: string | Uint8Array, filter: FileFilter) {
    const type = filter.extensions[0] === 'pdf' ? 'application/pdf' : 'text/plain';
    const part = typeof data === 'string' ? data : new Uint8Array(data);
    const href = URL.createObjectURL(new Blob([part], { type }));
    const link = document.createElement('a');
    link.href = href;
    link.download = name;
    link.rel = 'noopener';
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(href), RELEASE_AFTER_MS);
    return name;
  }

  async function openUrl(url: string) {
    window.open(url, '_blank', 'noopener');
  }

  async function writeAutoBackup(name: string, text: string) {
    try {
      // Only the latest backup is kept; storage may be full or switched off.
      localStorage.setItem(BACKUP_KEY, text);
      return `browser storage (${name})`;
    } catch {
      return null;
    }
  }

  return { kind: 'web', sql, saveFile, openUrl, writeAutoBackup };
}
