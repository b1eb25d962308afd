// Times the list screens as a person meets them, in headless Chromium through
// the browser variant, on generated accounts of two sizes so the growth shows:
// a sidebar click until the screen's rows are painted, a full page load until
// the invoices are painted, and a search keystroke on the invoices list (the
// time from the search's debounce to the rows painted, the main thread's busy
// time within it, and the longest main-thread task meanwhile). Clicks and
// keystrokes print the wall time beside the renderer's main-thread busy time
// (Chromium's own task accounting): the wall time includes the server's
// answers and idle waits, the busy time is the page's own work, and it is the
// steadier figure on a loaded machine.
//   cd ui && npx vite-node ../bench/screens/main.ts -- [--scales 0.1,1] [--reps 7]
import { loadavg } from 'node:os';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { parseArgs } from 'node:util';
import { runMigrations } from '../../ui/core/schema';
import { startServer } from '../lib/server';
import { backupDone } from '../lib/account';
import { launchChromium, sessionContext } from '../lib/browser';
import { median } from '../lib/timing';
import { generateAccount, scaledSize } from '../generate/account';

const { values } = parseArgs({
  args: process.argv.slice(2).filter((a) => a !== '--'),
  options: {
    scales: { type: 'string', default: '0.1,1' },
    reps: { type: 'string', default: '7' },
  },
});
const REPS = Number(values.reps);

type Page = import('playwright-core').Page;
type CDPSession = import('playwright-core').CDPSession;

/** The search box's debounce (useDebounced's default): not main-thread work. */
const DEBOUNCE_MS = 180;

/** What shows that a screen has its data on screen. */
const SCREENS = [
  { name: 'invoices list', route: '/invoices', painted: '.doc-table tbody tr' },
  { name: 'dashboard', route: '/', painted: '.dash-stats' },
  { name: 'payments register', route: '/payments', painted: '.pay-table tbody tr' },
  { name: 'clients', route: '/clients', painted: '.client-table tbody tr' },
];

const load = () =>
  loadavg()
    .map((n) => n.toFixed(2))
    .join(' ');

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

/** The renderer main thread's busy time so far (all its tasks), in ms. */
async function busyMs(cdp: CDPSession): Promise<number> {
  const { metrics } = (await cdp.send('Performance.getMetrics')) as {
    metrics: { name: string; value: number }[];
  };
  const task = metrics.find((m) => m.name === 'TaskDuration');
  if (!task) throw new Error('Chromium reports no TaskDuration');
  return task.value * 1000;
}

interface Timed {
  /** From the start to the frame after the change, in ms. */
  wall: number;
  /** The main thread's busy time meanwhile, in ms. */
  busy: number;
}

async function sidebarClick(
  page: Page,
  cdp: CDPSession,
  route: string,
  painted: string,
): Promise<Timed> {
  await restOnItems(page);
  const before = await busyMs(cdp);
  const wall = await page.evaluate(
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
  return { wall, busy: (await busyMs(cdp)) - before };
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
  /** From the debounce firing to the frame after the rows changed, in ms. */
  wall: number;
  /** The main thread's busy time within that span, in ms. */
  busy: number;
  longest: number;
}

/**
 * Sets the search to `text` as one keystroke and waits for the first row to
 * change. The busy time is read halfway through the debounce, once the
 * keystroke's own handling is over, so it counts what the debounce sets off.
 */
async function keystroke(page: Page, cdp: CDPSession, text: string): Promise<Keystroke> {
  await page.evaluate(
    ([text, debounce]) => {
      const w = window as unknown as {
        longTasks: { start: number; duration: number }[];
        whenPainted(selector: string, changed?: () => boolean): Promise<number>;
        stroke: Promise<{ wall: number; longest: number }>;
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
      w.stroke = painting.then((end) => {
        const fired = start + debounce;
        const tasks = w.longTasks.filter((t) => t.start >= start);
        return {
          wall: end - fired,
          longest: Math.max(0, ...tasks.map((t) => t.duration)),
        };
      });
      return new Promise((done) => setTimeout(done, debounce / 2));
    },
    [text, DEBOUNCE_MS] as const,
  );
  const before = await busyMs(cdp);
  const stroke = await page.evaluate(
    () => (window as unknown as { stroke: Promise<{ wall: number; longest: number }> }).stroke,
  );
  return { ...stroke, busy: (await busyMs(cdp)) - before };
}

const fmt = (ms: number) => (ms >= 1000 ? `${(ms / 1000).toFixed(2)} s` : `${ms.toFixed(0)} ms`);
/** Median wall time with the median busy time beside it. */
const fmtTimed = (times: Timed[]) =>
  `${fmt(median(times.map((t) => t.wall)))} (${fmt(median(times.map((t) => t.busy)))})`;
const row = (cells: string[]) =>
  console.log(cells.map((c, i) => (i === 0 ? c.padEnd(44) : c.padStart(16))).join(''));

const results = new Map<string, string[]>();
const sizes: string[] = [];

for (const scale of values.scales.split(',').map(Number)) {
  const size = scaledSize(scale);
  sizes.push(`${size.documents} docs`);
  const put = (name: string, value: string) =>
    results.set(name, [...(results.get(name) ?? []), value]);
  const dir = await mkdtemp(join(tmpdir(), 'tarvelo-screens-'));
  const server = await startServer(join(dir, 'screens.db'));
  try {
    await runMigrations(server.sql);
    const email = 'screens.owner@example.com';
    const generated = Date.now();
    const account = await generateAccount(server.sql, { seed: 1, size, email });
    console.log(
      `${size.documents} documents generated in ${((Date.now() - generated) / 1000).toFixed(0)} s; load ${load()}`,
    );
    const [client] = await server.sql.select<{ name: string }>(
      'SELECT name FROM clients WHERE user_id = ? ORDER BY name LIMIT 1',
      [account.userId],
    );

    const browser = await launchChromium();
    try {
      const context = await sessionContext(browser, server);
      await context.addInitScript(pageHelpers);
      const page = await context.newPage();
      await page.goto(`${server.baseUrl}/#/login`);
      await page.getByLabel('Email').fill(email);
      await page.getByLabel('Password').fill(account.password);
      await page.getByRole('button', { name: 'Sign in' }).click();
      await page.getByRole('button', { name: 'Log out' }).waitFor({ timeout: 120000 });
      const backupStarted = Date.now();
      await backupDone(server.sql, account.userId);
      console.log(
        `automatic backup done ${((Date.now() - backupStarted) / 1000).toFixed(1)} s after sign-in`,
      );
      await page.waitForLoadState('networkidle');
      const cdp = await context.newCDPSession(page);
      await cdp.send('Performance.enable', { timeDomain: 'threadTicks' });

      for (const screen of SCREENS) {
        await sidebarClick(page, cdp, screen.route, screen.painted); // warm-up
        const times: Timed[] = [];
        for (let i = 0; i < REPS; i++)
          times.push(await sidebarClick(page, cdp, screen.route, screen.painted));
        put(`sidebar click -> ${screen.name} painted`, fmtTimed(times));
      }

      await fullLoad(page, server.baseUrl);
      const loads: number[] = [];
      for (let i = 0; i < REPS; i++) loads.push(await fullLoad(page, server.baseUrl));
      put('full page load -> invoices painted', fmt(median(loads)));

      // A keystroke that narrows the list to one client, then one that clears it.
      await page.waitForLoadState('networkidle');
      const strokes: Keystroke[] = [];
      for (let i = 0; i < REPS; i++) {
        strokes.push(await keystroke(page, cdp, client.name));
        await page.waitForTimeout(300);
        strokes.push(await keystroke(page, cdp, ''));
        await page.waitForTimeout(300);
      }
      put('search keystroke: wall (main-thread busy)', fmtTimed(strokes));
      put('search keystroke: longest task (max)', fmt(Math.max(...strokes.map((s) => s.longest))));
      await context.close();
    } finally {
      await browser.close();
    }
  } finally {
    await server.stop();
    await rm(dir, { recursive: true, force: true });
  }
}

console.log(
  `\nmedians of ${REPS} in headless Chromium, wall time (main-thread busy time); load average ${load()}`,
);
row(['step', ...sizes]);
for (const [name, cells] of results) row([name, ...cells]);
