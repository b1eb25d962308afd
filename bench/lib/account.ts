// A generated account on a server of its own, and signing in to it in the page, for
// the benchmarks that drive the program as a person does.
import { mkdtemp, rm } from 'node:fs/promises';
import { loadavg, tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { runMigrations } from '../../ui/core/schema';
import {
  generateAccount,
  scaledSize,
  type AccountSize,
  type GeneratedAccount,
} from '../generate/account';
import type { Sql } from '../../ui/platform/types';
import { startServer, type BenchServer } from './server';

export const loadAverage = () =>
  loadavg()
    .map((n) => n.toFixed(2))
    .join(' ');

/**
 * Runs `measure` with a new server holding one generated account of `scale` (seed 1),
 * then stops the server and removes its database.
 */
export async function withGeneratedAccount(
  scale: number,
  email: string,
  measure: (server: BenchServer, account: GeneratedAccount, size: AccountSize) => Promise<void>,
): Promise<void> {
  const size = scaledSize(scale);
  const dir = await mkdtemp(join(tmpdir(), 'tarvelo-bench-account-'));
  const server = await startServer(join(dir, 'account.db'));
  try {
    await runMigrations(server.sql);
    const generated = Date.now();
    const account = await generateAccount(server.sql, { seed: 1, size, email });
    console.log(
      `${size.documents} documents generated in ${((Date.now() - generated) / 1000).toFixed(0)} s; load ${loadAverage()}`,
    );
    await measure(server, account, size);
  } finally {
    await server.stop();
    await rm(dir, { recursive: true, force: true });
  }
}

/** Signs in through the sign-in screen and waits for the program's first screen. */
export async function signIn(page: Page, baseUrl: string, email: string, password: string) {
  await page.goto(`${baseUrl}/#/login`);
  await page.getByLabel('Email').fill(email);
  await page.getByLabel('Password').fill(password);
  await page.getByRole('button', { name: 'Sign in' }).click();
  await page.getByRole('button', { name: 'Log out' }).waitFor({ timeout: 120000 });
}

/**
 * The daily backup starts a few seconds after sign-in and reads the whole
 * account; a screen timed meanwhile would share the main thread and the
 * server with it. It has finished once the settings carry today's stamp.
 */
export async function backupDone(sql: Sql, userId: string): Promise<void> {
  const deadline = Date.now() + 300000;
  for (;;) {
    const [row] = await sql.select<{ last_backup_at: string }>(
      'SELECT last_backup_at FROM settings WHERE user_id = ?',
      [userId],
    );
    if (row?.last_backup_at) return;
    if (Date.now() > deadline) throw new Error('the automatic backup did not finish in 5 minutes');
    await new Promise((done) => setTimeout(done, 250));
  }
}
