// The daily automatic backup as the browser variant stores it: the latest
// backup text under "auto-backup" in local storage, and the time of the last
// written backup in the account's settings.
import { describe, expect, it } from 'vitest';
import { freshAccount, openApp, selectRows, signIn, useServerAndBrowser } from './harness';

const { server, browser } = useServerAndBrowser();

function localDate(d: Date): string {
  const pad = (n: number) => String(n).padStart(2, '0');
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
}

describe('automatic backup', () => {
  it('writes one compact backup after the first sign-in of the day, and none after the second', async () => {
    const { context, page } = await openApp(browser(), server());
    const account = await freshAccount(page, server());

    // The backup follows the session's settings load by 2.5 s.
    await page.waitForFunction(() => localStorage.getItem('auto-backup') !== null, undefined, { timeout: 15000 });
    const text = (await page.evaluate(() => localStorage.getItem('auto-backup'))) ?? '';
    const backup = JSON.parse(text);
    expect(text).toBe(JSON.stringify(backup)); // compact: no white space between tokens
    expect(backup).toMatchObject({ app: 'invoice-generator', settings: { last_backup_at: '' }, clients: [], invoices: [] });

    const readStamp = async () =>
      (await selectRows<{ last_backup_at: string }>(
        page,
        'SELECT s.last_backup_at FROM settings s JOIN users u ON u.id = s.user_id WHERE u.email = ?',
        [account.email],
      ))[0]?.last_backup_at ?? '';
    await expect.poll(readStamp, { timeout: 10000 }).not.toBe('');
    const stamp = await readStamp();
    expect(stamp).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
    expect(localDate(new Date(stamp))).toBe(localDate(new Date()));

    // Second sign-in the same day: nothing may be written. Absence can only be
    // shown by waiting past the moment a backup would have been due.
    await page.getByRole('button', { name: 'Log out' }).click();
    await page.evaluate(() => localStorage.removeItem('auto-backup'));
    await signIn(page, server(), account);
    await page.waitForTimeout(4000);
    expect(await page.evaluate(() => localStorage.getItem('auto-backup'))).toBeNull();
    expect(await readStamp()).toBe(stamp);
    await context.close();
  });
});
