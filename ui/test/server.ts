// Starts a real tarvelo-server on a throw-away database so that data-core tests
// meet the same SQL binding and conversion rules as the program itself.
import { spawn, type ChildProcess } from 'node:child_process';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { createInterface } from 'node:readline';
import { createWebPlatform } from '../platform/web';
import type { Sql } from '../platform/types';

export interface TestServer {
  /** http://127.0.0.1:<port> */
  baseUrl: string;
  /** The web variant's sql object, signed in with the session cookie. */
  sql: Sql;
  /** Session cookie ("name=value") for tests that send their own requests. */
  cookie: string;
  stop(): Promise<void>;
}

const UI_DIR = resolve(dirname(fileURLToPath(import.meta.url)), '..');

export function serverBinary(): string {
  return process.env.TARVELO_SERVER || resolve(UI_DIR, '../build/server/tarvelo-server');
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

async function exchangeToken(address: string): Promise<string> {
  const res = await fetch(address, { redirect: 'manual' });
  await res.arrayBuffer();
  const setCookie = res.headers.getSetCookie()[0];
  if (!setCookie) throw new Error(`tarvelo-server gave no session cookie (status ${res.status})`);
  return setCookie.split(';')[0].trim();
}

export async function startTestServer(): Promise<TestServer> {
  const dir = await mkdtemp(join(tmpdir(), 'tarvelo-test-'));
  const binary = serverBinary();
  const child = spawn(binary, ['--port', '0', '--db', join(dir, 't.db')], {
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let errText = '';
  child.stderr!.setEncoding('utf8');
  child.stderr!.on('data', (chunk: string) => {
    errText = (errText + chunk).slice(-4000);
  });

  const ended = new Promise<void>((done) => child.once('exit', () => done()));
  // A test run that dies before its afterAll must not leave servers behind.
  const killOnExit = () => child.kill('SIGKILL');
  process.once('exit', killOnExit);
  const stop = async () => {
    process.off('exit', killOnExit);
    // A binary that never started has no process to end.
    if (child.pid !== undefined && child.exitCode === null && child.signalCode === null) {
      child.kill('SIGTERM');
      await ended;
    }
    await rm(dir, { recursive: true, force: true });
  };

  try {
    const address = await firstLine(child, () => errText);
    const url = new URL(address);
    const cookie = await exchangeToken(address);
    const withCookie: typeof fetch = (input, init) => {
      const headers = new Headers(init?.headers);
      headers.set('cookie', cookie);
      return fetch(input, { ...init, headers });
    };
    const sql = createWebPlatform({ baseUrl: url.origin, fetch: withCookie }).sql;
    return { baseUrl: url.origin, sql, cookie, stop };
  } catch (e) {
    await stop();
    const reason = e instanceof Error ? e.message : String(e);
    throw new Error(
      `cannot start ${binary} (set TARVELO_SERVER to a built tarvelo-server): ${reason}`,
      { cause: e },
    );
  }
}
