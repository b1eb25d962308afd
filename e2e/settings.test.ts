// The settings screen as a person uses it: tabs and the tab query, both
// settings forms at the service's boundaries, the rule that each tab saves
// its whole copy, the logo strip, the backup card's "not yet", the password
// form and a new recovery key. The account is prepared through the services.
import { beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { AuthService, DataService, runMigrations, type SettingsRow } from '../ui/core';
import { cookieSql, sessionCookie } from '../ui/test/server';
import {
  newCredentials,
  openApp,
  see,
  signIn,
  type Account,
  type RunningServer,
  setUpServerAndBrowser,
} from './harness';

const { server, browser } = setUpServerAndBrowser();
let page: Page;
let auth: AuthService;
let repo: DataService;
let account: Account;

/** Services on the test server, used from the test process itself. */
async function services(target: RunningServer) {
  const sql = cookieSql(target.origin, await sessionCookie(target.entryUrl));
  await runMigrations(sql);
  return { sql, auth: new AuthService(sql) };
}

// A 2 by 2 PNG.
const PNG = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAEElEQVR4nGM4YaMBRAwQCgAjXgSxbgN+HAAAAABJRU5ErkJggg==',
  'base64',
);

beforeAll(async () => {
  const prepared = await services(server());
  auth = prepared.auth;
  const credentials = newCredentials();
  const registration = await auth.register(
    credentials.name,
    credentials.email,
    credentials.password,
  );
  account = { ...credentials, recoveryKey: registration.recoveryKey };
  repo = new DataService(prepared.sql, registration.user.id);
  ({ page } = await openApp(browser(), server()));
  await signIn(page, server(), account);
  // Toasts are counted as they appear: one of an earlier save may still be up
  // when the next save is made. Route changes keep this document.
  await page.evaluate(() => {
    const counts: Record<string, number> = {};
    (window as unknown as { toastCounts: Record<string, number> }).toastCounts = counts;
    new MutationObserver((records) => {
      for (const record of records) {
        for (const node of Array.from(record.addedNodes)) {
          if (node instanceof HTMLElement && node.classList.contains('toast')) {
            const text = node.textContent ?? '';
            counts[text] = (counts[text] ?? 0) + 1;
          }
        }
      }
    }).observe(document.body, { childList: true, subtree: true });
  });
});

/** Opens the settings screen afresh on `tab` (a screen left and entered again drops every edit). */
async function openTab(tab: string): Promise<void> {
  await page.goto(`${server().origin}/#/no-such-page`);
  await see(page.getByRole('heading', { name: 'Page not found' })).toBeVisible();
  await page.goto(`${server().origin}/#/settings?tab=${tab}`);
  await see(page.getByRole('heading', { name: 'Settings', level: 1 })).toBeVisible();
}

function selectedTab() {
  return page.getByRole('tab', { selected: true });
}

function toast(text: string) {
  return page.locator('.toast', { hasText: text });
}

const stored = (): Promise<SettingsRow> => repo.getSettings();

function toastCount(text: string): Promise<number> {
  return page.evaluate(
    (t) => (window as unknown as { toastCounts: Record<string, number> }).toastCounts[t] ?? 0,
    text,
  );
}

/** Presses a save button and waits for its "Settings saved", which follows the reload of the session's settings. */
async function saveSettingsWith(button: string): Promise<void> {
  const before = await toastCount('Settings saved');
  await page.getByRole('button', { name: button }).click();
  await expect.poll(() => toastCount('Settings saved')).toBe(before + 1);
}

describe('tabs', () => {
  it('opens the tab the query names, and the business profile for anything else', async () => {
    const cases: [string, string, string][] = [
      ['business', 'Business profile', 'Save profile'],
      ['invoice', 'Invoice defaults', 'Save defaults'],
      ['backup', 'Backup & data', 'Save backup file'],
      ['account', 'Account & security', 'Update password'],
      ['nothing', 'Business profile', 'Save profile'],
    ];
    for (const [tab, label, button] of cases) {
      await openTab(tab);
      await see(selectedTab()).toHaveText(label);
      await see(page.getByRole('button', { name: button })).toBeVisible();
    }
    await page.goto(`${server().origin}/#/settings`);
    await see(selectedTab()).toHaveText('Business profile');
    await page.getByRole('tab', { name: 'Invoice defaults' }).click();
    await expect.poll(() => page.evaluate(() => location.hash)).toBe('#/settings?tab=invoice');
    await see(page.getByLabel('Default currency')).toBeVisible();
  });
});

describe('invoice defaults', () => {
  // [field, typed text, "saved" or the message shown, column, stored value afterwards]
  const cases: [string, string, string, keyof SettingsRow, unknown][] = [
    ['Next invoice number', '', 'Please enter a whole number.', 'next_invoice_no', 1],
    ['Next quotation number', '2.5', 'Please enter a whole number.', 'next_quote_no', 1],
    ['Days until due', '', 'saved', 'default_due_days', 0],
    ['Default tax rate (%)', '100', 'saved', 'default_tax_rate', 100],
    [
      'Default tax rate (%)',
      '100.5',
      'Tax rate must be between 0 and 100.',
      'default_tax_rate',
      100,
    ],
    ['Next invoice number', '42', 'saved', 'next_invoice_no', 42],
  ];

  it.each(cases)('%s set to %j: %s', async (label, text, message, column, after) => {
    await openTab('invoice');
    await page.getByLabel(label, { exact: true }).fill(text);
    if (message !== 'saved') {
      await page.getByRole('button', { name: 'Save defaults' }).click();
      await see(page.getByRole('alert')).toHaveText(message);
      // The form keeps what was typed.
      await see(page.getByLabel(label, { exact: true })).toHaveValue(text);
    } else {
      await saveSettingsWith('Save defaults');
      await see(page.getByRole('alert')).toHaveCount(0);
    }
    expect((await stored())[column]).toBe(after);
  });

  it('stores the currency, template and guest-post choice', async () => {
    await openTab('invoice');
    await page.getByLabel('Default currency').selectOption('EUR');
    await see(page.getByLabel('Default currency').locator('option:checked')).toHaveText(
      'EUR – Euro',
    );
    await page.getByLabel('Invoice template').selectOption('minimal');
    await page.getByLabel(/Show guest posting fields/).check();
    await page.getByLabel('Default invoice notes').fill('IBAN PK00 0000');
    await saveSettingsWith('Save defaults');
    expect(await stored()).toMatchObject({
      default_currency: 'EUR',
      template: 'minimal',
      guest_post_fields: 1,
      default_notes: 'IBAN PK00 0000',
    });
  });
});

describe('each tab saves its own copy', () => {
  it('drops unsaved defaults when the business profile is saved, and keeps saved ones', async () => {
    await openTab('invoice');
    await page.getByLabel('Invoice number prefix').fill('BILL-');
    await page.getByRole('tab', { name: 'Business profile' }).click();
    await page.getByLabel('Business name').fill('Harbor Works');
    await saveSettingsWith('Save profile');
    expect(await stored()).toMatchObject({ business_name: 'Harbor Works', invoice_prefix: 'INV-' });
    // The sidebar shows the new name at once.
    await see(page.locator('.brand-name')).toHaveText('Harbor Works');

    // Saved on its tab, then the other tab opened and saved: the copy was taken after the save.
    await page.getByRole('tab', { name: 'Invoice defaults' }).click();
    await page.getByLabel('Invoice number prefix').fill('BILL-');
    await saveSettingsWith('Save defaults');
    await page.getByRole('tab', { name: 'Business profile' }).click();
    await page.getByLabel('Phone').fill('+92 42 1234567');
    await saveSettingsWith('Save profile');
    expect(await stored()).toMatchObject({ phone: '+92 42 1234567', invoice_prefix: 'BILL-' });
  });
});

describe('business profile', () => {
  it('refuses a bad e-mail in its error box and keeps the input', async () => {
    await openTab('business');
    await page.getByLabel('Email').fill('owner@nowhere');
    await page.getByRole('button', { name: 'Save profile' }).click();
    await see(page.getByRole('alert')).toHaveText('Business email is not valid.');
    await see(page.getByLabel('Email')).toHaveValue('owner@nowhere');
    expect((await stored()).email).toBe(account.email);
  });

  it('takes a logo only when the form is saved, and removes it the same way', async () => {
    await openTab('business');
    const chooser = page.locator('input[type=file][aria-label="Logo file"]');
    await chooser.setInputFiles({
      name: 'notes.txt',
      mimeType: 'text/plain',
      buffer: Buffer.from('hello'),
    });
    await see(toast('Please choose a PNG, JPG, WEBP or SVG image.')).toBeVisible();
    await see(page.getByRole('img', { name: 'Business logo' })).toHaveCount(0);

    await chooser.setInputFiles({ name: 'logo.png', mimeType: 'image/png', buffer: PNG });
    await see(page.getByRole('img', { name: 'Business logo' })).toBeVisible();
    expect((await stored()).logo).toBe('');
    await saveSettingsWith('Save profile');
    expect((await stored()).logo.slice(0, 22)).toBe('data:image/png;base64,');
    await see(page.locator('img.brand-logo')).toHaveCount(1);

    await page.getByRole('button', { name: 'Remove' }).click();
    await see(page.getByRole('img', { name: 'Business logo' })).toHaveCount(0);
    await saveSettingsWith('Save profile');
    expect((await stored()).logo).toBe('');
  });
});

describe('backup card', () => {
  it('says "not yet" for an account without an automatic backup, and the date once there is one', async () => {
    // The session's copy of the settings decides; it was loaded when this account had no backup.
    const fresh = newCredentials();
    const { user } = await auth.register(fresh.name, fresh.email, fresh.password);
    const { context, page: other } = await openApp(browser(), server());
    await signIn(other, server(), fresh);
    await other.goto(`${server().origin}/#/settings?tab=backup`);
    await see(other.locator('.backup-when')).toHaveText('not yet');
    await context.close();

    const withBackup = new DataService(repo.db, user.id);
    await withBackup.saveSettings({ last_backup_at: '2026-03-05T23:10:00.000Z' });
    const second = await openApp(browser(), server());
    await signIn(second.page, server(), fresh);
    await second.page.goto(`${server().origin}/#/settings?tab=backup`);
    await see(second.page.locator('.backup-when')).toHaveText('05 Mar 2026');
    await second.context.close();
  });
});

describe('account and security', () => {
  async function fillPasswords(current: string, next: string, confirm: string) {
    await page.getByLabel('Current password').fill(current);
    await page.getByLabel('New password', { exact: true }).fill(next);
    await page.getByLabel('Confirm new password').fill(confirm);
    await page.getByRole('button', { name: 'Update password' }).click();
  }

  it('checks the confirmation first, then the service, and changes the password', async () => {
    await openTab('account');
    const before = (await auth.getUser(repo.userId))!.password_hash;
    const cases: [string, string, string, string][] = [
      [account.password, 'brandnew123', 'brandnew124', 'New passwords do not match.'],
      ['wrong-password1', 'brandnew123', 'brandnew123', 'Current password is incorrect.'],
      [account.password, 'short1', 'short1', 'Password must be at least 8 characters.'],
    ];
    for (const [current, next, confirm, message] of cases) {
      await fillPasswords(current, next, confirm);
      await see(page.getByRole('alert')).toHaveText(message);
      await see(page.getByLabel('Confirm new password')).toHaveValue(confirm);
    }
    expect((await auth.getUser(repo.userId))!.password_hash).toBe(before);

    await fillPasswords(account.password, 'brandnew123', 'brandnew123');
    await see(toast('Password changed')).toBeVisible();
    await see(page.getByLabel('Current password')).toHaveValue('');
    await see(page.getByRole('alert')).toHaveCount(0);
    await expect(auth.login(account.email, 'brandnew123')).resolves.toMatchObject({
      id: repo.userId,
    });
    account.password = 'brandnew123';
  });

  it('shows a new recovery key once; the old key stops working at once', async () => {
    await openTab('account');
    await page.getByRole('button', { name: 'Generate new recovery key' }).click();
    const confirm = page.getByRole('dialog', { name: 'Generate a new recovery key?' });
    await see(confirm.getByText('Your current recovery key will stop working.')).toBeVisible();
    await confirm.getByRole('button', { name: 'Generate', exact: true }).click();
    const display = page.getByRole('dialog', { name: 'Your new recovery key' });
    const keyBox = display.getByTestId('new-recovery-key');
    await see(keyBox).toBeVisible();
    const newKey = ((await keyBox.textContent()) ?? '').trim();
    expect(newKey).not.toBe('');
    await keyBox.click();
    expect(await page.evaluate(() => window.getSelection()?.toString().trim())).toBe(newKey);

    // Closed without copying: the key is gone from the screen, and only it resets the password.
    await page.keyboard.press('Escape');
    await see(page.getByRole('dialog')).toHaveCount(0);
    await expect(
      auth.resetPassword(account.email, account.recoveryKey, 'another123'),
    ).rejects.toThrow('Email or recovery key is incorrect.');
    await expect(auth.resetPassword(account.email, newKey, 'another123')).resolves.toBeUndefined();
  });
});
