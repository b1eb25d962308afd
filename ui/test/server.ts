// Starts a real tarvelo-server on port 0 for the data-core tests, the browser
// tests and the benchmarks alike, so that each meets the same SQL binding and
// conversion rules as the program itself. The browser tests and benchmarks
// import this file from their own packages: it needs nothing but Node and
// ui/platform.
import { spawn, type ChildProcess } from 'node:child_process';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { createInterface } from 'node:readline';
import { createWebPlatform } from '../platform/web';
import type { Sql } from '../platform/types';

const REPO = resolve(dirname(fileURLToPath(import.meta.url)), '../..');

export function serverBinary(): string {
  return process.env.TARVELO_SERVER || resolve(REPO, 'build/server/tarvelo-server');
}

export interface ServerProcess {
  /** http://127.0.0.1:<port> */
  origin: string;
  /** The address with the access token; visiting it gives a browser its cookie. */
  entryUrl: string;
  /** Where the database file lives. */
  dbPath: string;
  pid: number;
  /** Ends the server and removes the temporary folder, if it made one. */
  stop(): Promise<void>;
}

export interface SpawnOptions {
  /** An existing or wanted database file, kept after stop. */
  dbPath?: string;
  /** Without dbPath: the prefix of a temporary folder that holds a fresh database. */
  tempPrefix?: string;
  /** Without dbPath: the file name inside that folder. */
  dbName?: string;
}

/** Resolves with the first stdout line; rejects when the process ends first. */
function firstLine(child: ChildProcess, stderr: () => string): Promise<string> {
  return new Promise((resolveLine, reject) => {
    const lines = createInterface({ input: child.stdout! });
    const onExit = (code: number | null, signal: string | null) =>
      reject(
        new Error(
          `tarvelo-server ended before printing its address (${signal ?? code}): ${stderr()}`,
        ),
      );
    child.once('error', reject);
    child.once('exit', onExit);
    lines.once('line', (line) => {
      child.off('exit', onExit);
      lines.close();
      resolveLine(line.trim());
    });
  });
}

function cannotStart(binary: string, e: unknown): Error {
  const reason = e instanceof Error ? e.message : String(e);
  return new Error(
    `cannot start ${binary} (set TARVELO_SERVER to a built tarvelo-server): ${reason}`,
    { cause: e },
  );
}

/**
 * Starts tarvelo-server on a free port and waits for the address it prints.
 * `ready` runs before the server is handed back (for example to fetch its
 * cookie); when it or the start fails, the server is stopped and the error
 * names the binary.
 */
export async function spawnServer<T = object>(
  options: SpawnOptions = {},
  ready: (server: ServerProcess) => Promise<T> = async () => ({}) as T,
): Promise<ServerProcess & T> {
  const dir = options.dbPath
    ? undefined
    : await mkdtemp(join(tmpdir(), options.tempPrefix ?? 'tarvelo-test-'));
  const dbPath = options.dbPath ?? join(dir!, options.dbName ?? 't.db');
  const binary = serverBinary();
  const child = spawn(binary, ['--port', '0', '--db', dbPath], {
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let errText = '';
  child.stderr!.setEncoding('utf8');
  child.stderr!.on('data', (chunk: string) => {
    errText = (errText + chunk).slice(-4000);
  });

  const ended = new Promise<void>((done) => child.once('exit', () => done()));
  // A run that dies before its clean-up must not leave servers behind.
  const killOnExit = () => child.kill('SIGKILL');
  process.once('exit', killOnExit);
  const stop = async () => {
    process.off('exit', killOnExit);
    // A binary that never started has no process to end.
    if (child.pid !== undefined && child.exitCode === null && child.signalCode === null) {
      child.kill('SIGTERM');
      await ended;
    }
    if (dir) await rm(dir, { recursive: true, force: true });
  };

  try {
    const entryUrl = await firstLine(child, () => errText);
    const server = {
      origin: new URL(entryUrl).origin,
      entryUrl,
      dbPath,
      pid: child.pid ?? -1,
      stop,
    };
    return { ...server, ...(await ready(server)) };
  } catch (e) {
    await stop();
    throw cannotStart(binary, e);
  }
}

/** Visits the token address as a browser would and returns its session cookie ("name=value"). */
export async function sessionCookie(entryUrl: string): Promise<string> {
  const res = await fetch(entryUrl, { redirect: 'manual' });
  await res.arrayBuffer();
  const setCookie = res.headers.getSetCookie()[0];
  if (!setCookie) throw new Error(`tarvelo-server gave no session cookie (status ${res.status})`);
  return setCookie.split(';')[0].trim();
}

/** `send` (fetch by default) with the session cookie on every request. */
export function withCookie(cookie: string, send: typeof fetch = fetch): typeof fetch {
  return (input, init) => {
    const headers = new Headers(init?.headers);
    headers.set('cookie', cookie);
    return send(input, { ...init, headers });
  };
}

/** The web variant's sql object on `origin`, signed in with `cookie`. */
export function cookieSql(origin: string, cookie: string, send: typeof fetch = fetch): Sql {
  return createWebPlatform({ baseUrl: origin, fetch: withCookie(cookie, send) }).sql;
}

export interface TestServer {
  /** http://127.0.0.1:<port> */
  baseUrl: string;
  /** The web variant's sql object, signed in with the session cookie. */
  sql: Sql;
  /** Session cookie ("name=value") for tests that send their own requests. */
  cookie: string;
  stop(): Promise<void>;
}

/** A server on a throw-away database, with its signed-in sql object. */
export async function startTestServer(): Promise<TestServer> {
  const server = await spawnServer({}, async ({ entryUrl }) => ({
    cookie: await sessionCookie(entryUrl),
  }));
  return {
    baseUrl: server.origin,
    sql: cookieSql(server.origin, server.cookie),
    cookie: server.cookie,
    stop: server.stop,
  };
}
