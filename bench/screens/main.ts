// Times the list screens as a person meets them, in headless Chromium through
// the browser variant, on generated accounts of two sizes so the growth shows:
// a sidebar click until the screen's rows are painted, a full page load until
// the invoices are painted, and a search keystroke on the invoices list (the
// main-thread time from the search's debounce to the rows painted, and the
// longest main-thread task meanwhile).
//   cd ui && npx vite-node ../bench/screens/main.ts -- [--scales 0.1,1] [--reps 7]
import { parseArgs } from 'node:util';
import { loadAverage, signIn, withGeneratedAccount } from '../lib/account';
import { launchChromium, sessionContext } from '../lib/browser';
import { median } from '../lib/timing';

const { values } = parseArgs({
  args: process.argv.slice(2).filter((a) => a !== '--'),
  options: {
    scales: { type: 'string', default: '0.1,1' },
    reps: { type: 'string', default: '7' },
  },
});
const REPS = Number(values.reps);

type Page = import('playwright-core').Page;

/** The search box's debounce (useDebounced's default): not main-thread work. */
const DEBOUNCE_MS = 180;

/** What shows that a screen has its data on screen. */
const SCREENS = [
  { name: 'invoices list', route: '/invoices', painted: '.doc-table tbody tr' },
  { name: 'dashboard', route: '/', painted: '.dash-stats' },
  { name: 'payments register', route: '/payments', painted: '.pay-table tbody tr' },
  { name: 'clients', route: '/clients', painted: '.client-table tbody tr' },
];

/**
 * Installed in the page before its scripts: long tasks are collected, and
 * `whenPainted` resolves with the time of the frame after `selector` first
 * matches (the rows are in the DOM and the next frame draws them).
 */
function pageHelpers() {
  const w = window as unknown as {
    longTasks: { start: number; duration: number }[];
    whenPainted(selector: string, changed?: () => boolean): Promise<number>;
  };
  w.longTasks = [];
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries())
      w.longTasks.push({ start: entry.startTime, duration: entry.duration });
  }).observe({ type: 'longtask', buffered: true });
  w.whenPainted = (selector, changed) =>
    new Promise((done) => {
      const ready = () => document.querySelector(selector) !== null && (!changed || changed());
      const finish = () =>
        requestAnimationFrame(() => setTimeout(() => done(performance.now()), 0));
      if (ready()) return finish();
      const observer = new MutationObserver(() => {
        if (!ready()) return;
        observer.disconnect();
        finish();
      });
      observer.observe(document.documentElement, {
        childList: true,
        subtree: true,
        characterData: true,
      });
    });
}

/** Leaves for a light screen and lets it settle, so the next click starts from rest. */
async function restOnItems(page: Page) {
  await page.click('aside.sidebar a[href="#/items"]');
  await page.locator('h1', { hasText: 'Items' }).waitFor();
  await page.waitForLoadState('networkidle');
  await page.waitForTimeout(150);
}

async function sidebarClick(page: Page, route: string, painted: string): Promise<number> {
  await restOnItems(page);
  return page.evaluate(
    ([route, painted]) => {
      const w = window as unknown as { whenPainted(selector: string): Promise<number> };
      const link = document.querySelector<HTMLAnchorElement>(`aside.sidebar a[href="#${route}"]`);
      if (!link) throw new Error(`no sidebar link to ${route}`);
      const start = performance.now();
      const painting = w.whenPainted(painted);
      link.click();
      return painting.then((end) => end - start);
    },
    [route, painted] as const,
  );
}

async function fullLoad(page: Page, baseUrl: string): Promise<number> {
  await page.goto(`${baseUrl}/#/items`);
  await page.locator('h1', { hasText: 'Items' }).waitFor();
  await page.goto('about:blank');
  await page.goto(`${baseUrl}/#/invoices`);
  // Measured from the navigation's start, the page's own time origin.
  return page.evaluate(() =>
    (window as unknown as { whenPainted(selector: string): Promise<number> }).whenPainted(
      '.doc-table tbody tr',
    ),
  );
}

interface Keystroke {
  work: number;
  longest: number;
}

/** Sets the search to `text` as one keystroke and waits for the first row to change. */
async function keystroke(page: Page, text: string): Promise<Keystroke> {
  return page.evaluate(async (text) => {
    const w = window as unknown as {
      longTasks: { start: number; duration: number }[];
      whenPainted(selector: string, changed?: () => boolean): Promise<number>;
    };
    const box = document.querySelector<HTMLInputElement>('.list-card input[type=search]');
    if (!box) throw new Error('no search box');
    const firstRow = () => document.querySelector('.doc-table tbody')?.textContent ?? '';
    const before = firstRow();
    w.longTasks = [];
    // React listens to the native input event; its value setter must be the prototype's.
    const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!;
    const start = performance.now();
    const painting = w.whenPainted('.list-card', () => firstRow() !== before);
    setValue.call(box, text);
    box.dispatchEvent(new Event('input', { bubbles: true }));
    const end = await painting;
    const tasks = w.longTasks.filter((t) => t.start >= start);
    return { work: end - start, longest: Math.max(0, ...tasks.map((t) => t.duration)) };
  }, text);
}

const fmt = (ms: number) => (ms >= 1000 ? `${(ms / 1000).toFixed(2)} s` : `${ms.toFixed(0)} ms`);
const row = (cells: string[]) =>
  console.log(cells.map((c, i) => (i === 0 ? c.padEnd(44) : c.padStart(16))).join(''));

const results = new Map<string, string[]>();
const sizes: string[] = [];

for (const scale of values.scales.split(',').map(Number)) {
  const email = 'screens.owner@example.com';
  await withGeneratedAccount(scale, email, async (server, account, size) => {
    sizes.push(`${size.documents} docs`);
    const put = (name: string, value: string) =>
      results.set(name, [...(results.get(name) ?? []), value]);
    const [client] = await server.sql.select<{ name: string }>(
      'SELECT name FROM clients WHERE user_id = ? ORDER BY name LIMIT 1',
      [account.userId],
    );

    const browser = await launchChromium();
    try {
      const context = await sessionContext(browser, server);
      await context.addInitScript(pageHelpers);
      const page = await context.newPage();
      await signIn(page, server.baseUrl, email, account.password);

      for (const screen of SCREENS) {
        await sidebarClick(page, screen.route, screen.painted); // warm-up
        const times: number[] = [];
        for (let i = 0; i < REPS; i++)
          times.push(await sidebarClick(page, screen.route, screen.painted));
        put(`sidebar click -> ${screen.name} painted`, fmt(median(times)));
      }

      await fullLoad(page, server.baseUrl);
      const loads: number[] = [];
      for (let i = 0; i < REPS; i++) loads.push(await fullLoad(page, server.baseUrl));
      put('full page load -> invoices painted', fmt(median(loads)));

      // A keystroke that narrows the list to one client, then one that clears it.
      await page.waitForLoadState('networkidle');
      const strokes: Keystroke[] = [];
      for (let i = 0; i < REPS; i++) {
        strokes.push(await keystroke(page, client.name));
        await page.waitForTimeout(300);
        strokes.push(await keystroke(page, ''));
        await page.waitForTimeout(300);
      }
      put(
        'search keystroke: main-thread work',
        fmt(Math.max(0, median(strokes.map((s) => s.work)) - DEBOUNCE_MS)),
      );
      put('search keystroke: longest task (max)', fmt(Math.max(...strokes.map((s) => s.longest))));
      await context.close();
    } finally {
      await browser.close();
    }
  });
}

console.log(`\nmedians of ${REPS} in headless Chromium; load average ${loadAverage()}`);
row(['step', ...sizes]);
for (const [name, cells] of results) row([name, ...cells]);
