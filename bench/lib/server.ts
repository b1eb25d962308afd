// Runs a tarvelo-server on a chosen database file for the benchmarks and the
// data generator, and hands back the web variant's Sql signed in with the
// session cookie, exactly as the page would use it.
import { spawn } from 'node:child_process';
import { createInterface } from 'node:readline';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { createWebPlatform } from '../../ui/platform/web';
import type { Sql } from '../../ui/platform/types';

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

const REPO = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..');

export function serverBinary(): string {
  return process.env.TARVELO_SERVER || resolve(REPO, 'build/server/tarvelo-server');
}

export async function startServer(dbPath: string): Promise<BenchServer> {
  const binary = serverBinary();
  const child = spawn(binary, ['--port', '0', '--db', dbPath], {
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let errText = '';
  child.stderr.setEncoding('utf8');
  child.stderr.on('data', (chunk: string) => {
    errText = (errText + chunk).slice(-4000);
  });
  const ended = new Promise<void>((done) => child.once('exit', () => done()));
  const killOnExit = () => child.kill('SIGKILL');
  process.once('exit', killOnExit);
  const stop = async () => {
    process.off('exit', killOnExit);
    if (child.exitCode === null && child.signalCode === null) {
      child.kill('SIGTERM');
      await ended;
    }
  };

  try {
    const address = await new Promise<string>((done, fail) => {
      const lines = createInterface({ input: child.stdout });
      child.once('error', fail);
      child.once('exit', (code, signal) =>
        fail(new Error(`exited (${signal ?? code}): ${errText}`)),
      );
      lines.once('line', (line) => {
        lines.close();
        done(line.trim());
      });
    });
    const res = await fetch(address, { redirect: 'manual' });
    await res.arrayBuffer();
    const cookie = res.headers.getSetCookie()[0]?.split(';')[0].trim();
    if (!cookie) throw new Error(`no session cookie (status ${res.status})`);
    const origin = new URL(address).origin;
    let retries = 0;
    let failure = '';
    const send = async (input: Parameters<typeof fetch>[0], init: RequestInit) => {
      const started = performance.now();
      try {
        return await fetch(input, init);
      } catch (e) {
        const bytes = typeof init.body === 'string' ? Buffer.byteLength(init.body) : 0;
        const cause = e instanceof Error && e.cause ? ` (${String(e.cause)})` : '';
        failure = `${String(e)}${cause} after ${Math.round(performance.now() - started)} ms, body ${(bytes / 1048576).toFixed(1)} MB`;
        throw e;
      }
    };
    const withCookie: typeof fetch = async (input, init) => {
      const headers = new Headers(init?.headers);
      headers.set('cookie', cookie);
      // Every idle connection in the pool may have gone stale during the same pause.
      for (let attempt = 1; ; attempt++) {
        try {
          return await send(input, { ...init, headers });
        } catch (e) {
          if (attempt === MAX_ATTEMPTS || !closedBeforeSending(e)) throw e;
          retries++;
        }
      }
    };
    const sql = createWebPlatform({ baseUrl: origin, fetch: withCookie }).sql;
    return {
      baseUrl: origin,
      cookie,
      sql,
      pid: child.pid ?? -1,
      staleRetries: () => retries,
      lastFailure: () => failure,
      stop,
    };
  } catch (e) {
    await stop();
    const reason = e instanceof Error ? e.message : String(e);
    throw new Error(
      `cannot start ${binary} (set TARVELO_SERVER to a built tarvelo-server): ${reason}`,
      { cause: e },
    );
  }
}
