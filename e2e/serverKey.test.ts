// The browser variant opened without this run's key: a bookmark of the bare
// address, a browser restarted after it dropped the session cookie, or an
// address printed by an earlier run.
import { describe, it, expect } from 'vitest';
import { freshAccount, openApp, see, signedIn, setUpServerAndBrowser } from './harness';

const { server, browser } = setUpServerAndBrowser();

describe('opening the server without its key', () => {
  it('explains how to get a new address instead of failing on the database, and the printed address still signs in', async () => {
    const { context, page } = await openApp(browser(), server());
    await freshAccount(page, server());

    // A restarted browser keeps local storage but not the session cookie.
    await context.clearCookies();
    const answer = await page.reload();
    expect(answer?.status()).toBe(403);
    await see(page.getByRole('heading', { level: 1 })).toHaveText('This link is missing its key');
    await see(page.getByText('open the address it printed in its terminal again')).toBeVisible();
    await see(page.getByText('open the new address it prints')).toBeVisible();
    await see(page.getByText('Could not open the database')).toHaveCount(0);

    await page.goto(server().entryUrl);
    await signedIn(page);
    await context.close();
  });

  it('says an address from an earlier run is out of date', async () => {
    const context = await browser().newContext();
    const page = await context.newPage();
    await page.goto(`${server().origin}/?token=${'0'.repeat(64)}`);
    await see(page.getByRole('heading', { level: 1 })).toHaveText("This link's key is out of date");
    await see(page.getByText('open the new address it prints')).toBeVisible();
    await context.close();
  });
});
