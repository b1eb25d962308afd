// Times the list screens as a person meets them, in headless Chromium through
// the browser variant, on generated accounts of two sizes so the growth shows:
// a sidebar click until the screen's rows are painted, a full page load until
// the invoices are painted, a search keystroke on the invoices list (the
// time from the search's debounce to the rows painted, the main thread's busy
// time within it, and the longest main-thread task meanwhile), and later PDFs
// of one of the account's invoices rendered by the writer chunk the app loads.
// Clicks and keystrokes print the wall time beside the renderer's main-thread
// busy time (Chromium's own task accounting): the wall time includes the
// server's answers and idle waits, the busy time is the page's own work, and
// it is the steadier figure on a loaded machine.
// With --window, the same page-side steps run in the desktop window (the
// automation build, driven through WebKitWebDriver; it needs a display, e.g.
// xvfb-run) on the same database, and its figures are printed beside Chromium's.
//   cd ui && npx vite-node ../bench/screens/main.ts -- [--scales 0.1,1] [--reps 7]
//     [--window ../build/host/tarvelo-webdriver [--window-variant LABEL:VAR=VALUE[,...]]...]
// Each --window-variant adds a column: the window again, started with those
// environment variables (say TARVELO_COMPOSITING=always).
import { loadavg } from 'node:os';
import { mkdtemp, readdir, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';
import { runMigrations } from '../../ui/core/schema';
import { DataService } from '../../ui/core/dataService';
import type { InvoiceDoc } from '../../ui/core/types';
import { startServer } from '../lib/server';
import { backupDone } from '../lib/account';
import { launchChromium, sessionContext } from '../lib/browser';
import { median } from '../lib/timing';
import { openWindow, signIn, windowHome, type WindowSession } from '../lib/webdriver';
import { generateAccount, scaledSize } from '../generate/account';

const { values } = parseArgs({
  args: process.argv.slice(2).filter((a) => a !== '--'),
  options: {
    scales: { type: 'string', default: '0.1,1' },
    reps: { type: 'string', default: '7' },
    window: { type: 'string' },
    'window-variant': { type: 'string', multiple: true, default: [] },
  },
});
const REPS = Number(values.reps);
const WINDOW = values.window ? resolve(values.window) : undefined;

/** `LABEL:VAR=VALUE[,VAR=VALUE...]`: the window once more, started with those variables. */
function windowVariant(text: string): { label: string; env: Record<string, string> } {
  const [label, assignments = ''] = text.split(/:(.*)/s);
  const pairs = assignments
    .split(',')
    .filter(Boolean)
    .map((a) => a.split(/=(.*)/s));
  if (!label || pairs.some((p) => p.length < 2))
    throw new Error(`--window-variant is LABEL:VAR=VALUE[,VAR=VALUE...], not ${text}`);
  return { label, env: Object.fromEntries(pairs.map(([name, value]) => [name, value])) };
}
const WINDOWS = WINDOW
  ? [{ label: '', env: {} }, ...values['window-variant'].map(windowVariant)]
  : [];
if (WINDOW && !process.env.DISPLAY) {
  console.error('--window needs a display: run under xvfb-run -a -s "-screen 0 1600x1000x24"');
  process.exit(1);
}

type Page = import('playwright-core').Page;
type CDPSession = import('playwright-core').CDPSession;

/** The search box's debounce (useDebounced's default): not main-thread work. */
const DEBOUNCE_MS = 180;

/** What shows that a screen has its data on screen. */
const SCREENS = [
  { name: 'invoices list', route: '/invoices', painted: '.doc-table tbody tr' },
  { name: 'dashboard', route: '/', painted: '.dash-stats' },
  // The chart's months are summed after the figures and drawn when they come.
  { name: 'dashboard chart', route: '/', painted: '.revenue-chart svg' },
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
 * matches (the rows are in the DOM and the next frame draws them); `readyAt`
 * keeps when they were in the DOM, so the frame's own share can be told apart.
 */
function pageHelpers() {
  const w = window as unknown as {
    longTasks: { start: number; duration: number }[];
    readyAt: number;
    whenPainted(selector: string, changed?: () => boolean): Promise<number>;
  };
  w.longTasks = [];
  w.readyAt = 0;
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries())
      w.longTasks.push({ start: entry.startTime, duration: entry.duration });
  }).observe({ type: 'longtask', buffered: true });
  w.whenPainted = (selector, changed) =>
    new Promise((done) => {
      const ready = () => document.querySelector(selector) !== null && (!changed || changed());
      const finish = () => {
        w.readyAt = performance.now();
        requestAnimationFrame(() => setTimeout(() => done(performance.now()), 0));
      };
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

/** Where the page-side steps run: a Chromium page or the desktop window. */
interface Driven {
  /** `fn` runs as source in the page: it may use nothing from this side but its argument. */
  evaluate<A, R>(fn: ((arg: A) => R | Promise<R>) | string, arg: A): Promise<R>;
  /** Loads the app afresh at `route` (a document of its own, not a hash change). */
  open(route: string): Promise<void>;
  /** Waits for what the page still loads after a screen showed, where that can be seen. */
  settle(): Promise<void>;
  /** The page main thread's busy time so far, in ms, where the engine counts it. */
  busy?: () => Promise<number>;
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

function chromiumDriven(page: Page, baseUrl: string, cdp: CDPSession): Driven {
  return {
    busy: () => busyMs(cdp),
    evaluate: <A, R>(fn: ((arg: A) => R | Promise<R>) | string, arg: A) =>
      typeof fn === 'string'
        ? (page.evaluate(`(${fn})(${JSON.stringify(arg)})`) as Promise<R>)
        : page.evaluate(fn as (arg: unknown) => R | Promise<R>, arg as unknown),
    open: async (route) => {
      await page.goto(route === 'about:blank' ? route : `${baseUrl}/#${route}`);
    },
    settle: () => page.waitForLoadState('networkidle'),
  };
}

const WINDOW_ENTRY = 'app://localhost/index.html';

function windowDriven(window: WindowSession): Driven {
  return {
    evaluate: (fn, arg) => window.evaluate(fn, arg),
    open: (route) => window.navigate(route === 'about:blank' ? route : `${WINDOW_ENTRY}#${route}`),
    settle: async () => undefined,
  };
}

/** In the page: clicks the sidebar's Items link (when asked) and resolves once its heading shows. */
function showItems(click: boolean): Promise<void> {
  return new Promise((done, fail) => {
    if (click) {
      const link = document.querySelector<HTMLAnchorElement>('aside.sidebar a[href="#/items"]');
      if (!link) return fail(new Error('no sidebar link to /items'));
      link.click();
    }
    const started = performance.now();
    const poll = () => {
      if ([...document.querySelectorAll('h1')].some((h) => h.textContent?.includes('Items')))
        return done();
      if (performance.now() - started > 60000) return fail(new Error('Items did not show'));
      setTimeout(poll, 10);
    };
    poll();
  });
}

/** Leaves for a light screen and lets it settle, so the next click starts from rest. */
async function restOnItems(driven: Driven) {
  await driven.evaluate(showItems, true);
  await driven.settle();
  await driven.evaluate(() => new Promise((done) => setTimeout(done, 150)), null);
}

interface Timed {
  /** From the start to the frame after the change, in ms. */
  wall: number;
  /** From the start until the change was in the DOM, in ms: the rest of `wall` is the frame. */
  ready: number;
  /** The main thread's busy time meanwhile, in ms; null where the engine does not count it. */
  busy: number | null;
}

/** The main thread's busy time from now until `done` is called, where it is counted. */
async function busySince(driven: Driven): Promise<() => Promise<number | null>> {
  if (!driven.busy) return async () => null;
  const before = await driven.busy();
  return async () => (await driven.busy!()) - before;
}

async function sidebarClick(driven: Driven, route: string, painted: string): Promise<Timed> {
  await restOnItems(driven);
  const busy = await busySince(driven);
  const wall = await driven.evaluate(
    ([route, painted]) => {
      const w = window as unknown as {
        readyAt: number;
        whenPainted(selector: string): Promise<number>;
      };
      const link = document.querySelector<HTMLAnchorElement>(`aside.sidebar a[href="#${route}"]`);
      if (!link) throw new Error(`no sidebar link to ${route}`);
      const start = performance.now();
      const painting = w.whenPainted(painted);
      link.click();
      return painting.then((end) => [end - start, w.readyAt - start]);
    },
    [route, painted] as const,
  );
  return { wall: wall[0], ready: wall[1], busy: await busy() };
}

async function fullLoad(driven: Driven): Promise<number> {
  await driven.open('/items');
  await driven.evaluate(showItems, false);
  await driven.open('about:blank');
  await driven.open('/invoices');
  // Measured from the navigation's start, the page's own time origin.
  return driven.evaluate(
    (selector) =>
      (window as unknown as { whenPainted(selector: string): Promise<number> }).whenPainted(
        selector,
      ),
    '.doc-table tbody tr',
  );
}

interface Keystroke extends Timed {
  /** The longest main-thread task seen; null where the engine reports no long tasks. */
  longest: number | null;
}

/**
 * Sets the search to `text` as one keystroke and waits for the first row to
 * change. The busy time is read halfway through the debounce, once the
 * keystroke's own handling is over, so it counts what the debounce sets off.
 */
async function keystroke(driven: Driven, text: string): Promise<Keystroke> {
  await driven.evaluate(
    ([text, debounce]) => {
      const w = window as unknown as {
        longTasks: { start: number; duration: number }[];
        readyAt: number;
        whenPainted(selector: string, changed?: () => boolean): Promise<number>;
        stroke: Promise<{ wall: number; ready: number; longest: number | null }>;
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
      const observed = PerformanceObserver.supportedEntryTypes.includes('longtask');
      w.stroke = painting.then((end) => {
        const tasks = w.longTasks.filter((t) => t.start >= start);
        return {
          wall: end - (start + debounce),
          ready: w.readyAt - (start + debounce),
          longest: observed ? Math.max(0, ...tasks.map((t) => t.duration)) : null,
        };
      });
      return new Promise((done) => setTimeout(done, debounce / 2));
    },
    [text, DEBOUNCE_MS] as const,
  );
  const busy = await busySince(driven);
  const stroke = await driven.evaluate(
    () =>
      (
        window as unknown as {
          stroke: Promise<{ wall: number; ready: number; longest: number | null }>;
        }
      ).stroke,
    null,
  );
  return { ...stroke, busy: await busy() };
}

interface PdfRun {
  chunk: string;
  doc: unknown;
  warm: number;
  n: number;
}

/**
 * In the page: renders `doc` with the app's writer chunk, `warm` times untimed,
 * then `n` timed. Kept as source: the runner here would rewrite its `import()`.
 */
const RENDER_PDFS = `async ({ chunk, doc, warm, n }) => {
  const mod = await import('/assets/' + chunk);
  // The renderer's own exports, or a namespace the bundler put them in.
  const m = typeof mod.buildInvoicePdf === 'function'
    ? mod
    : Object.values(mod).find((x) => x && typeof x.buildInvoicePdf === 'function');
  const options = { showGuestPostFields: false }; // as "Download PDF" calls it
  for (let i = 0; i < warm; i++) await m.buildInvoicePdf(doc, options);
  const times = [];
  for (let i = 0; i < n; i++) {
    const start = performance.now();
    await m.buildInvoicePdf(doc, options);
    times.push(performance.now() - start);
  }
  return times;
}`;

const UI_ASSETS = resolve(dirname(fileURLToPath(import.meta.url)), '../../ui/dist/assets');

/** A one-page invoice of the account, and the same with its items repeated to 30 (three pages). */
async function pdfDocuments(sql: Parameters<typeof runMigrations>[0], userId: string) {
  const [row] = await sql.select<{ id: string }>(
    "SELECT id FROM invoices WHERE user_id = ? AND doc_type = 'invoice' ORDER BY number LIMIT 1",
    [userId],
  );
  const doc = (await new DataService(sql, userId).getInvoice(row.id)) as InvoiceDoc;
  const items = Array.from({ length: 30 }, (_, i) => doc.items[i % doc.items.length]);
  return { '1-page': doc, '3-page': { ...doc, items } };
}

/** Every step on one surface; `put` files each figure under its step. */
async function measure(
  driven: Driven,
  put: (name: string, value: string) => void,
  client: string,
  chunk: string | undefined,
  docs: Record<string, unknown>,
) {
  for (const screen of SCREENS) {
    await sidebarClick(driven, screen.route, screen.painted); // warm-up
    const times: Timed[] = [];
    for (let i = 0; i < REPS; i++)
      times.push(await sidebarClick(driven, screen.route, screen.painted));
    put(`sidebar click -> ${screen.name} painted`, fmtTimed(times));
  }

  await fullLoad(driven);
  const loads: number[] = [];
  for (let i = 0; i < REPS; i++) loads.push(await fullLoad(driven));
  put('full page load -> invoices painted', fmt(median(loads)));

  // A keystroke that narrows the list to one client, then one that clears it.
  await driven.settle();
  const pause = () => driven.evaluate(() => new Promise((done) => setTimeout(done, 300)), null);
  const strokes: Keystroke[] = [];
  for (let i = 0; i < REPS; i++) {
    strokes.push(await keystroke(driven, client));
    await pause();
    strokes.push(await keystroke(driven, ''));
    await pause();
  }
  put('search keystroke: wall (main-thread busy)', fmtTimed(strokes));
  const longest = strokes.map((s) => s.longest).filter((t): t is number => t !== null);
  put(
    'search keystroke: longest task (max)',
    longest.length ? fmt(Math.max(...longest)) : 'not reported',
  );

  for (const [name, doc] of Object.entries(docs)) {
    const label = `later PDF, ${name} invoice`;
    if (!chunk) put(label, '-');
    else {
      const run: PdfRun = { chunk, doc, warm: 3, n: 9 };
      put(label, fmt(median(await driven.evaluate<PdfRun, number[]>(RENDER_PDFS, run))));
    }
  }
}

const fmt = (ms: number) => (ms >= 1000 ? `${(ms / 1000).toFixed(2)} s` : `${ms.toFixed(0)} ms`);
/**
 * Median wall time with the median busy time beside it where it was counted,
 * else with the median time until the change was in the DOM (the rest is the frame).
 */
const fmtTimed = (times: Timed[]) => {
  const busy = times.map((t) => t.busy).filter((b): b is number => b !== null);
  const wall = fmt(median(times.map((t) => t.wall)));
  if (busy.length) return `${wall} (${fmt(median(busy))})`;
  return `${wall} [${fmt(median(times.map((t) => t.ready)))}]`;
};
const row = (cells: string[]) =>
  console.log(cells.map((c, i) => (i === 0 ? c.padEnd(44) : c.padStart(15))).join(''));

const results = new Map<string, string[]>();
const columns: string[] = [];
const chunk = (await readdir(UI_ASSETS).catch(() => [] as string[])).find((f) =>
  /^invoicePdf-.*\.js$/.test(f),
);

for (const scale of values.scales.split(',').map(Number)) {
  const size = scaledSize(scale);
  const column = (surface: string) => {
    const index = columns.length;
    columns.push(`${size.documents} ${surface}`);
    return (name: string, value: string) => {
      const cells = results.get(name) ?? [];
      cells[index] = value;
      results.set(name, cells);
    };
  };
  const dir = await mkdtemp(join(tmpdir(), 'tarvelo-screens-'));
  // The window's own throw-away HOME; the server makes the account in the
  // window's database file, and Chromium is measured on it before the window.
  const { home, env: homeEnv, dataDir } = await windowHome(dir);
  const env: NodeJS.ProcessEnv = { ...homeEnv, TARVELO_AUTOMATION_SCRIPT: join(dir, 'helpers.js') };
  await writeFile(env.TARVELO_AUTOMATION_SCRIPT!, `(${pageHelpers.toString()})();\n`);
  const server = await startServer(join(dataDir, 'invoice-generator.db'));
  let stopped = false;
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
    const docs = await pdfDocuments(server.sql, account.userId);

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
      await measure(
        chromiumDriven(page, server.baseUrl, cdp),
        column('Chromium'),
        client.name,
        chunk,
        docs,
      );
      await context.close();
    } finally {
      await browser.close();
    }

    if (WINDOW) {
      // One process at a time on the database file.
      await server.stop();
      stopped = true;
    }
    for (const variant of WINDOWS) {
      const name = variant.label ? `window ${variant.label}` : 'window';
      console.log(`${name} on the same ${size.documents} documents; load ${load()}`);
      const window = await openWindow(WINDOW!, { ...env, ...variant.env }, home);
      try {
        const driven = windowDriven(window);
        await driven.evaluate(signIn, { email, password: account.password });
        await measure(driven, column(name), client.name, chunk, docs);
      } finally {
        await window.close();
      }
    }
  } finally {
    if (!stopped) await server.stop();
    await rm(dir, { recursive: true, force: true });
  }
}

console.log(
  `\nmedians of ${REPS} (later PDFs: of 9), wall time (main-thread busy time) in headless Chromium${WINDOW ? ' and in the desktop window (WebKitGTK, WebDriver)' : ''}; load average ${load()}`,
);
row(['step', ...columns]);
for (const [name, cells] of results) row([name, ...columns.map((_, i) => cells[i] ?? '-')]);
