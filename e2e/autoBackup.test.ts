// The daily automatic backup as the browser variant stores it: the latest
// backup file in IndexedDB, and the time of the last written backup in the
// account's settings; a backup that could not be stored is shown, not retried
// on every load, and never marked written.
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { freshAccount, openApp, see, selectRows, signIn, setUpServerAndBrowser } from './harness';

const { server, browser } = setUpServerAndBrowser();

function localDate(d: Date): string {
  const pad = (n: number) => String(n).padStart(2, '0');
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
}

/** The stored backup's text, or null when none is stored (the store is never created from here). */
function storedBackup(page: Page): Promise<string | null> {
  return page.evaluate(
    () =>
      new Promise<string | null>((done, fail) => {
        const open = indexedDB.open('tarvelo-backups');
        open.onupgradeneeded = () => open.transaction?.abort();
        open.onerror = () => done(null);
        open.onsuccess = () => {
          const get = open.result.transaction('backups').objectStore('backups').get('latest');
          get.onsuccess = async () => {
            open.result.close();
            done(get.result ? await (get.result.file as Blob).text() : null);
          };
          get.onerror = () => fail(get.error);
        };
      }),
  );
}

function forgetStoredBackup(page: Page): Promise<void> {
  return page.evaluate(
    () =>
      new Promise<void>((done) => {
        const request = indexedDB.deleteDatabase('tarvelo-backups');
        request.onsuccess = request.onerror = request.onblocked = () => done();
      }),
  );
}

async function lastBackupAt(page: Page, email: string): Promise<string> {
  const rows = await selectRows<{ last_backup_at: string }>(
    page,
    'SELECT s.last_backup_at FROM settings s JOIN users u ON u.id = s.user_id WHERE u.email = ?',
    [email],
  );
  return rows[0]?.last_backup_at ?? '';
}

describe('automatic backup', () => {
  it('writes one compact backup after the first sign-in of the day, and none after the second', async () => {
    const { context, page } = await openApp(browser(), server());
    const account = await freshAccount(page, server());

    // The backup follows the session's settings load by 2.5 s.
    await expect.poll(() => storedBackup(page), { timeout: 15000 }).not.toBeNull();
    const text = (await storedBackup(page)) ?? '';
    const backup = JSON.parse(text);
    expect(text).toBe(JSON.stringify(backup)); // compact: no white space between tokens
    expect(backup).toMatchObject({
      app: 'invoice-generator',
      settings: { last_backup_at: '' },
      clients: [],
      invoices: [],
    });

    const readStamp = () => lastBackupAt(page, account.email);
    await expect.poll(readStamp, { timeout: 10000 }).not.toBe('');
    const stamp = await readStamp();
    expect(stamp).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
    expect(localDate(new Date(stamp))).toBe(localDate(new Date()));

    // Second sign-in the same day: nothing may be written. Absence can only be
    // shown by waiting past the moment a backup would have been due.
    await page.getByRole('button', { name: 'Log out' }).click();
    await forgetStoredBackup(page);
    await signIn(page, server(), account);
    await page.waitForTimeout(4000);
    expect(await storedBackup(page)).toBeNull();
    expect(await readStamp()).toBe(stamp);
    await context.close();
  });

  it('shows a backup that could not be stored, never marks it written, and tries again only the next day', async () => {
    const { context, page } = await openApp(browser(), server());
    // The browser's storage refuses every write, as a full disk or quota does; each try is counted.
    await context.addInitScript(() => {
      IDBObjectStore.prototype.put = function refuse() {
        localStorage.setItem('tries', String(Number(localStorage.getItem('tries') ?? 0) + 1));
        throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
      };
    });
    await page.reload();
    const account = await freshAccount(page, server());
    await page.goto(`${server().origin}/#/settings?tab=backup`);
    const failure = page.locator('.backup-failure');
    await failure.waitFor({ timeout: 15000 });
    expect(await failure.innerText()).toMatch(
      /^The automatic backup of .+ could not be written: The quota has been exceeded\. It will be tried again tomorrow/,
    );
    expect(await lastBackupAt(page, account.email)).toBe('');
    expect(await page.evaluate(() => localStorage.getItem('tries'))).toBe('1');

    // A new load the same day shows the failure again without reading the whole account once more.
    await page.reload();
    await see(failure).toBeVisible();
    await page.waitForTimeout(4000);
    expect(await page.evaluate(() => localStorage.getItem('tries'))).toBe('1');
    expect(await lastBackupAt(page, account.email)).toBe('');

    // The next day it is tried again (the record says it failed yesterday).
    await page.evaluate(() => {
      const all = JSON.parse(localStorage.getItem('auto-backup-failure') ?? '{}');
      for (const key of Object.keys(all)) all[key].date = '2000-01-01';
      localStorage.setItem('auto-backup-failure', JSON.stringify(all));
    });
    await page.reload();
    await expect
      .poll(() => page.evaluate(() => localStorage.getItem('tries')), { timeout: 15000 })
      .toBe('2');
    await context.close();
  });
});
