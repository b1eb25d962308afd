// Runs a tarvelo-server on a chosen database file for the benchmarks and the
// data generator, and hands back the web variant's Sql signed in with the
// session cookie, exactly as the page would use it.
import type { Sql } from '../../ui/platform/types';
import { cookieSql, sessionCookie, spawnServer } from '../../ui/test/server';

export interface BenchServer {
  baseUrl: string;
  cookie: string;
  sql: Sql;
  pid: number;
  /** Requests sent again because their kept-alive connection had been closed by the server. */
  staleRetries(): number;
  /** How the last failed request went: its error, body size and time until it failed. */
  lastFailure(): string;
  stop(): Promise<void>;
}

/**
 * The server drops a kept-alive connection after 5 s idle; Node's fetch gives
 * one up after 4 s, but only if its timer gets to run. A benchmark that keeps
 * the event loop busy longer than that (importData building and serialising
 * tens of MB) then sends on a closed socket and fetch fails with "other side
 * closed" (or EPIPE / ECONNRESET while writing) before the server has read a
 * whole request, and the server acts only on whole requests, so sending it
 * again is safe.
 */
const MAX_ATTEMPTS = 3;

function closedBeforeSending(e: unknown): boolean {
  const cause =
    e instanceof Error
      ? (e as Error & { cause?: { code?: string; message?: string } }).cause
      : undefined;
  if (!(e instanceof TypeError) || !cause) return false;
  return (
    (cause.code === 'UND_ERR_SOCKET' && /other side closed/.test(String(cause.message))) ||
    cause.code === 'EPIPE' ||
    cause.code === 'ECONNRESET'
  );
}

/** Sends a request again when its kept-alive connection had gone stale; counts those and keeps the last failure. */
function staleRetrying() {
  let retries = 0;
  let failure = '';
  const send = async (input: Parameters<typeof fetch>[0], init?: RequestInit) => {
    const started = performance.now();
    try {
      return await fetch(input, init);
    } catch (e) {
      const bytes =
        typeof init?.body === 'string'
          ? Buffer.byteLength(init.body)
          : init?.body instanceof Uint8Array
            ? init.body.byteLength
            : 0;
      const cause = e instanceof Error && e.cause ? ` (${String(e.cause)})` : '';
      failure = `${String(e)}${cause} after ${Math.round(performance.now() - started)} ms, body ${(bytes / 1048576).toFixed(1)} MB`;
      throw e;
    }
  };
  const retrying: typeof fetch = async (input, init) => {
    // Every idle connection in the pool may have gone stale during the same pause.
    for (let attempt = 1; ; attempt++) {
      try {
        return await send(input, init);
      } catch (e) {
        if (attempt === MAX_ATTEMPTS || !closedBeforeSending(e)) throw e;
        retries++;
      }
    }
  };
  return { retrying, retries: () => retries, failure: () => failure };
}

export async function startServer(dbPath: string): Promise<BenchServer> {
  const server = await spawnServer({ dbPath }, async ({ entryUrl }) => ({
    cookie: await sessionCookie(entryUrl),
  }));
  const stale = staleRetrying();
  return {
    baseUrl: server.origin,
    cookie: server.cookie,
    sql: cookieSql(server.origin, server.cookie, stale.retrying),
    pid: server.pid,
    staleRetries: stale.retries,
    lastFailure: stale.failure,
    stop: server.stop,
  };
}
