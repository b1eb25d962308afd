// The sign-in screens as a person uses them: registration with the recovery
// key card, signing in with and without being remembered, password reset,
// and logging out.
import { describe, it, expect } from 'vitest';
import {
  currentRoute,
  see,
  freshAccount,
  openApp,
  registerAccount,
  signIn,
  signedIn,
  setUpServerAndBrowser,
} from './harness';

const KEY_FORMAT = /^[A-HJ-NP-Z2-9]{4}(-[A-HJ-NP-Z2-9]{4}){4}$/;

const { server, browser } = setUpServerAndBrowser();

describe('registration', () => {
  it('shows the key once, then opens the business settings and stays signed in', async () => {
    const { context, page } = await openApp(browser(), server());
    const account = await registerAccount(page, server());
    expect(account.recoveryKey).toMatch(KEY_FORMAT);

    // One click selects the whole key; "Copy key" puts it on the clipboard.
    await page.getByTestId('recovery-key').click();
    expect(await page.evaluate(() => window.getSelection()?.toString().trim())).toBe(
      account.recoveryKey,
    );
    await context.grantPermissions(['clipboard-read', 'clipboard-write'], {
      origin: server().origin,
    });
    await page.getByRole('button', { name: 'Copy key' }).click();
    await expect
      .poll(() => page.evaluate(() => navigator.clipboard.readText()))
      .toBe(account.recoveryKey);
    // The button says it copied, then offers itself again.
    await see(page.getByRole('button', { name: 'Copied' })).toBeVisible();
    await see(page.getByRole('button', { name: 'Copy key' })).toBeVisible();

    const proceed = page.getByRole('button', { name: 'Continue to set up my business' });
    await see(proceed).toBeDisabled();
    await page.getByLabel('I have saved my recovery key').check();
    await see(proceed).toBeEnabled();
    await proceed.click();

    await signedIn(page);
    expect(await currentRoute(page)).toBe('/settings');
    await see(page.locator('.topbar-title')).toHaveText('Settings');
    await see(page.getByText('Business profile').first()).toBeVisible();

    await page.reload();
    await signedIn(page);
    await see(page.locator('.user-chip-email')).toHaveText(account.email);
    await context.close();
  });

  it('says so when "Copy key" finds no clipboard, and goes on', async () => {
    const { context, page } = await openApp(browser(), server());
    await page.addInitScript(() =>
      Object.defineProperty(navigator, 'clipboard', { value: undefined }),
    );
    await page.reload();
    await registerAccount(page, server());
    const errors: string[] = [];
    page.on('pageerror', (error) => errors.push(error.message));
    await page.getByRole('button', { name: 'Copy key' }).click();
    await see(page.getByRole('button', { name: 'Could not copy: write it down' })).toBeVisible();
    await page.getByLabel('I have saved my recovery key').check();
    await page.getByRole('button', { name: 'Continue to set up my business' }).click();
    await signedIn(page);
    expect(errors).toEqual([]);
    await context.close();
  });

  it('checks that the passwords match before anything else', async () => {
    const { context, page } = await openApp(browser(), server(), '/register');
    await page.getByLabel('Password', { exact: true }).fill('abcdefg1');
    await page.getByLabel('Confirm password').fill('abcdefg2');
    await page.getByRole('button', { name: 'Create account' }).click();
    await see(page.getByRole('alert')).toHaveText('Passwords do not match.');
    await context.close();
  });

  it.each([
    ['', 'a@example.com', 'abcdefg1', 'Please enter your name.'],
    ['Ann', 'not-an-address', 'abcdefg1', 'Please enter a valid email address.'],
    ['Ann', 'short@example.com', 'abc1', 'Password must be at least 8 characters.'],
    ['Ann', 'letters@example.com', 'abcdefgh', 'Password must contain letters and numbers.'],
  ])('shows the service message for name %j, email %j', async (name, email, password, message) => {
    const { context, page } = await openApp(browser(), server(), '/register');
    await page.getByLabel('Full name').fill(name);
    await page.getByLabel('Email').fill(email);
    await page.getByLabel('Password', { exact: true }).fill(password);
    await page.getByLabel('Confirm password').fill(password);
    // Enter in a field submits the form like the button.
    await page.getByLabel('Confirm password').press('Enter');
    await see(page.getByRole('alert')).toHaveText(message);
    await see(page.getByLabel('Full name')).toHaveValue(name);
    await context.close();
  });
});

describe('sign-in', () => {
  it('asks for both fields without calling the database', async () => {
    const { context, page } = await openApp(browser(), server(), '/login');
    await page.getByRole('heading', { name: 'Welcome back' }).waitFor();
    const calls: string[] = [];
    page.on('request', (request) => {
      if (request.url().endsWith('/api/sql')) calls.push(request.postData() ?? '');
    });
    await page.getByLabel('Email').fill('someone@example.com');
    await page.getByRole('button', { name: 'Sign in' }).click();
    await see(page.getByRole('alert')).toHaveText('Enter your email and password.');
    expect(calls).toEqual([]);
    await context.close();
  });

  it('rejects a wrong password with the service message and keeps the fields', async () => {
    const { context, page } = await openApp(browser(), server());
    const account = await registerAccount(page, server());
    await page.goto(`${server().origin}/#/login`);
    await page.getByLabel('Email').fill(account.email);
    await page.getByLabel('Password').fill('wrong-password-1');
    await page.getByLabel('Password').press('Enter');
    await see(page.getByRole('alert')).toHaveText('Incorrect email or password.');
    await see(page.getByLabel('Email')).toHaveValue(account.email);
    await context.close();
  });

  it('forgets the user after a reload when "Keep me signed in" is unticked', async () => {
    const { context, page } = await openApp(browser(), server());
    const account = await freshAccount(page, server()); // registration remembers this user
    await page.getByRole('button', { name: 'Log out' }).click();
    await signIn(page, server(), account, false);
    expect(await currentRoute(page)).toBe('/');
    expect(await page.evaluate(() => localStorage.getItem('session-user'))).toBeNull();

    await page.reload();
    await see(page.getByRole('heading', { name: 'Welcome back' })).toBeVisible();
    await context.close();
  });

  it('logs out to the sign-in form and stays signed out after a reload', async () => {
    const { context, page } = await openApp(browser(), server());
    await freshAccount(page, server());
    await page.getByRole('button', { name: 'Log out' }).click();
    await see(page.getByRole('heading', { name: 'Welcome back' })).toBeVisible();
    expect(await currentRoute(page)).toBe('/login');
    expect(await page.evaluate(() => localStorage.getItem('session-user'))).toBeNull();
    await page.reload();
    await see(page.getByRole('heading', { name: 'Welcome back' })).toBeVisible();
    await context.close();
  });
});

describe('password reset', () => {
  it('accepts the key in lower case without dashes and does not sign in', async () => {
    const { context, page } = await openApp(browser(), server());
    const account = await registerAccount(page, server());
    await page.goto(`${server().origin}/#/login`);
    await page.getByRole('link', { name: 'Forgot password?' }).click();

    const newPassword = 'fresh-password-42';
    await page.getByLabel('Email').fill(account.email);
    await page.getByLabel('Recovery key').fill(account.recoveryKey.replace(/-/g, '').toLowerCase());
    await page.getByLabel('New password', { exact: true }).fill(newPassword);
    await page.getByLabel('Confirm new password').fill(newPassword);
    await page.getByRole('button', { name: 'Reset password' }).click();

    await see(page.getByRole('heading', { name: 'Password updated' })).toBeVisible();
    await see(page.getByRole('button', { name: 'Log out' })).toHaveCount(0);
    await page.getByRole('link', { name: 'Go to sign in' }).click();
    await see(page.getByRole('heading', { name: 'Welcome back' })).toBeVisible();

    await signIn(page, server(), { email: account.email, password: newPassword });
    await context.close();
  });

  it.each([
    ['a mismatched confirmation', 'abcdefg1', 'abcdefg2', 'Passwords do not match.'],
    ['a wrong key', 'abcdefg1', 'abcdefg1', 'Email or recovery key is incorrect.'],
  ])('refuses %s', async (_case, password, confirm, message) => {
    const { context, page } = await openApp(browser(), server(), '/forgot');
    await page.getByLabel('Email').fill('nobody@example.com');
    await page.getByLabel('Recovery key').fill('AAAA-BBBB-CCCC-DDDD-EEEE');
    await page.getByLabel('New password', { exact: true }).fill(password);
    await page.getByLabel('Confirm new password').fill(confirm);
    await page.getByRole('button', { name: 'Reset password' }).click();
    await see(page.getByRole('alert')).toHaveText(message);
    await context.close();
  });
});
