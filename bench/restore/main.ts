// Restores a large backup through the browser variant as a person does it
// (settings screen, file chooser, "Replace my data") and reports the time and
// the peak memory of the server and of the page's renderer against the file.
// The restored file has never been backed up, so the automatic backup of the
// restored account follows; the longest stretch it keeps the page's main
// thread busy (long tasks) is reported too. With --backup-only there is no
// restore: the generated account gets its automatic backup after sign-in. With
// --window the restore runs in the desktop window instead, its processes weighed.
//   cd ui && npx vite-node ../bench/restore/main.ts -- [--scale 0.0145] [--logo-chars 1450000] [--backup-only] [--allocators]
//     [--window ../build/host/tarvelo-webdriver]
// The account comes from the generator; every document then carries the logo,
// as documents copy it, so the file grows by the logo once per document.
import { appendFile, mkdtemp, readFile, readdir, rm, stat, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { parseArgs } from 'node:util';
import { runMigrations } from '../../ui/core/schema';
import { DataService } from '../../ui/core/dataService';
import { backupChunks } from '../../ui/core/backupText';
import { type BenchServer, startServer } from '../lib/server';
import type { Browser, Page } from 'playwright-core';
import { launchChromium, sessionContext } from '../lib/browser';
import { generateAccount, scaledSize } from '../generate/account';
import { mb, resetPeak, rise, statusBytes } from '../lib/memory';
import { openWindow, signIn, windowHome } from '../lib/webdriver';

const { values } = parseArgs({
  args: process.argv.slice(2).filter((a) => a !== '--'),
  options: {
    scale: { type: 'string', default: '0.0145' },
    'logo-chars': { type: 'string', default: '1450000' },
    // No restore: the generated account, never backed up, gets its automatic backup after sign-in.
    'backup-only': { type: 'boolean', default: false },
    // Chromium's memory dumps of the renderer through the restore, by allocator (slows it down).
    allocators: { type: 'boolean', default: false },
    // The automation build of the desktop window: the restore runs there instead of in Chromium.
    window: { type: 'string' },
  },
});

/** The largest figures seen while `work` ran. */
interface Peaks {
  /** The renderers' resident memory (high-water marks and resident sizes). */
  resident: number;
  /** The page's JavaScript heap: in use, and reserved by the engine. */
  heapUsed: number;
  heapTotal: number;
}

/**
 * The page's memory sampled every 50 ms while `work` runs. A renderer's own
 * high-water mark cannot be read once at the end: Chromium resets it now and
 * then (a reading taken after the file was read showed more than the one
 * taken at the end), so the marks and the current sizes are read and the
 * largest kept. The heap is asked of the page, which answers between its
 * tasks: a peak inside one long task shows only in the resident figure.
 */
async function pagePeaks<T>(
  browser: Browser,
  page: Page,
  work: () => Promise<T>,
): Promise<{ result: T; peaks: Peaks }> {
  const cdp = await browser.newBrowserCDPSession();
  const pageCdp = await page.context().newCDPSession(page);
  const renderers = async () => {
    const { processInfo } = (await cdp.send('SystemInfo.getProcessInfo')) as {
      processInfo: { type: string; id: number }[];
    };
    return processInfo.filter((p) => p.type === 'renderer').map((p) => p.id);
  };
  let pids = await renderers();
  const peaks: Peaks = { resident: 0, heapUsed: 0, heapTotal: 0 };
  const sample = async () => {
    for (const pid of pids) {
      for (const field of ['VmHWM', 'VmRSS'] as const) {
        const bytes = await statusBytes(pid, field);
        if (bytes > peaks.resident) peaks.resident = bytes;
      }
    }
    const heap = (await pageCdp.send('Runtime.getHeapUsage').catch(() => null)) as {
      usedSize: number;
      totalSize: number;
    } | null;
    if (heap) {
      peaks.heapUsed = Math.max(peaks.heapUsed, heap.usedSize);
      peaks.heapTotal = Math.max(peaks.heapTotal, heap.totalSize);
    }
  };
  let running = true;
  const sampler = (async () => {
    for (let turn = 0; running; turn++) {
      if (turn % 20 === 19) pids = await renderers();
      await sample();
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
  })();
  let result: T;
  try {
    result = await work();
  } finally {
    running = false;
    await sampler;
  }
  await sample();
  await pageCdp.detach();
  await cdp.detach();
  return { result, peaks };
}

/** Resident size and JS heap of the page, settled, with its renderers' marks reset. */
async function pageAtRest(browser: Browser, page: Page): Promise<Peaks> {
  await page.waitForTimeout(200);
  const cdp = await browser.newBrowserCDPSession();
  const { processInfo } = (await cdp.send('SystemInfo.getProcessInfo')) as {
    processInfo: { type: string; id: number }[];
  };
  await cdp.detach();
  const pids = processInfo.filter((p) => p.type === 'renderer').map((p) => p.id);
  for (const pid of pids) await resetPeak(pid);
  // The page's heap as it stands, not the garbage the screens left behind.
  const pageCdp = await page.context().newCDPSession(page);
  await pageCdp.send('HeapProfiler.collectGarbage');
  const heap = (await pageCdp.send('Runtime.getHeapUsage')) as {
    usedSize: number;
    totalSize: number;
  };
  await pageCdp.detach();
  let resident = 0;
  for (const pid of pids) resident = Math.max(resident, await statusBytes(pid, 'VmRSS'));
  return { resident, heapUsed: heap.usedSize, heapTotal: heap.totalSize };
}

type DumpEvent = {
  ph: string;
  pid: number;
  args?: {
    dumps?: {
      allocators?: Record<string, { attrs?: { size?: { value: string } } }>;
    };
  };
};

/**
 * Chromium's memory dumps of the page's renderer (its allocators: V8, Blink's
 * garbage-collected heap, PartitionAlloc, malloc) every 250 ms from now on;
 * the function returned stops them and prints the allocators at rest (the
 * first dump) and at the renderer's largest resident size.
 */
async function allocatorDumps(browser: Browser): Promise<() => Promise<void>> {
  const cdp = await browser.newBrowserCDPSession();
  const events: DumpEvent[] = [];
  cdp.on('Tracing.dataCollected', (e) => events.push(...(e.value as unknown as DumpEvent[])));
  await cdp.send('Tracing.start', {
    traceConfig: {
      includedCategories: ['disabled-by-default-memory-infra'],
      excludedCategories: ['*'],
      // The protocol's types say a string; Chromium reads the object.
      memoryDumpConfig: {
        triggers: [{ mode: 'light', periodic_interval_ms: 250 }],
      } as unknown as Record<string, string>,
    },
    transferMode: 'ReportEvents',
  });
  const { processInfo } = (await cdp.send('SystemInfo.getProcessInfo')) as {
    processInfo: { type: string; id: number }[];
  };
  const renderers = new Set(processInfo.filter((p) => p.type === 'renderer').map((p) => p.id));
  return async () => {
    const complete = new Promise((resolve) => cdp.once('Tracing.tracingComplete', resolve));
    await cdp.send('Tracing.end');
    await complete;
    await cdp.detach();
    const sizes = (e: DumpEvent) => {
      const out = new Map<string, number>();
      for (const [name, dump] of Object.entries(e.args?.dumps?.allocators ?? {})) {
        const depth = name.split('/').length;
        const size = dump.attrs?.size?.value;
        if (
          name !== 'global' &&
          size &&
          (depth === 1 || name.startsWith('partition_alloc/partitions/'))
        )
          out.set(name, parseInt(size, 16));
      }
      return out;
    };
    // The allocators of one level, added up (partitions are inside partition_alloc).
    const total = (e: DumpEvent) =>
      [...sizes(e)].reduce((sum, [name, size]) => sum + (name.includes('/') ? 0 : size), 0);
    const dumps = events.filter((e) => e.ph === 'v' && renderers.has(e.pid) && sizes(e).has('v8'));
    if (dumps.length === 0) {
      console.log('allocators: no memory dumps of the renderer came');
      return;
    }
    // The page's renderer is the one whose V8 heap is largest.
    const page = dumps.reduce((a, b) => (sizes(b).get('v8')! > sizes(a).get('v8')! ? b : a)).pid;
    const own = dumps.filter((e) => e.pid === page);
    const peak = own.reduce((a, b) => (total(b) > total(a) ? b : a));
    const atRest = sizes(own[0]);
    const atPeak = sizes(peak);
    console.log(
      `allocators of the page's renderer (${own.length} dumps), MB at rest -> at their largest sum ` +
        `(${mb(total(own[0]))} -> ${mb(total(peak))}):`,
    );
    for (const [name, size] of [...atPeak].sort((a, b) => b[1] - a[1])) {
      if (size < 1024 * 1024) continue;
      console.log(`  ${name}: ${mb(atRest.get(name) ?? 0)} -> ${mb(size)}`);
    }
  };
}

/** The restore of `file` on the settings screen, with its time and memory. */
async function restore(
  page: Page,
  browser: Browser,
  server: BenchServer,
  size: number,
): Promise<void> {
  await page.goto(`${server.baseUrl}/#/settings?tab=backup`);
  await page.getByRole('button', { name: 'Restore from backup' }).waitFor();
  const pageBefore = await pageAtRest(browser, page);
  const stopDumps = values.allocators ? await allocatorDumps(browser) : null;
  const serverBefore = await statusBytes(server.pid, 'VmRSS');
  const serverReset = await resetPeak(server.pid);
  let read: Peaks = { resident: 0, heapUsed: 0, heapTotal: 0 };
  let readSeconds = 0;
  const started = performance.now();
  const whole = await pagePeaks(browser, page, async () => {
    const reading = await pagePeaks(browser, page, async () => {
      await page.locator('input[type=file][aria-label="Backup file"]').setInputFiles(file);
      await page.getByRole('button', { name: 'Replace my data' }).waitFor({ timeout: 600000 });
      readSeconds = (performance.now() - started) / 1000;
    });
    read = reading.peaks;
    await page.getByRole('button', { name: 'Replace my data' }).click();
    const progressSeen = page
      .getByRole('status')
      .filter({ hasText: 'Restoring' })
      .waitFor({ timeout: 60000 })
      .then(
        () => true,
        () => false,
      );
    const outcome = await Promise.race([
      page
        .getByText(/^Restored \d+ invoices/)
        .waitFor({ timeout: 600000 })
        .then(() => 'restored'),
      page
        .locator('.toast-error')
        .first()
        .waitFor({ timeout: 600000 })
        .then(async () => `refused: ${await page.locator('.toast-error').first().innerText()}`),
    ]);
    return { outcome, progressSeen: await progressSeen };
  });
  const seconds = (performance.now() - started) / 1000;
  await stopDumps?.();
  const serverPeak = await statusBytes(server.pid, 'VmHWM');
  const peaks = {
    resident: Math.max(whole.peaks.resident, read.resident),
    heapUsed: Math.max(whole.peaks.heapUsed, read.heapUsed),
    heapTotal: Math.max(whole.peaks.heapTotal, read.heapTotal),
  };
  console.log(`outcome: ${whole.result.outcome}; progress shown: ${whole.result.progressSeen}`);
  console.log(
    `restore: ${seconds.toFixed(1)} s (${readSeconds.toFixed(1)} s of it reading the file before the question)`,
  );
  console.log(
    `server resident (VmHWM${serverReset ? ', reset before the restore' : ' since its start'}): ` +
      rise(serverPeak, serverBefore, size),
  );
  console.log(
    `page renderer resident (sampled): ${rise(peaks.resident, pageBefore.resident, size)}`,
  );
  console.log(`  while the file was read: ${rise(read.resident, pageBefore.resident, size)}`);
  console.log(`page JS heap in use (sampled): ${rise(peaks.heapUsed, pageBefore.heapUsed, size)}`);
  console.log(`  while the file was read: ${rise(read.heapUsed, pageBefore.heapUsed, size)}`);
  console.log(
    `page JS heap reserved (sampled): ${rise(peaks.heapTotal, pageBefore.heapTotal, size)}`,
  );
  console.log(`load: ${(await readFile('/proc/loadavg', 'utf8')).trim()}`);
}

/** The processes below `root`, by name (as the kernel keeps it; a direct child's is "child"). */
async function descendants(root: number): Promise<Map<number, string>> {
  const parents = new Map<number, number>();
  const names = new Map<number, string>();
  for (const entry of await readdir('/proc')) {
    const pid = Number(entry);
    if (!Number.isInteger(pid)) continue;
    const stat = await readFile(`/proc/${pid}/stat`, 'utf8').catch(() => '');
    // pid (name) state ppid ...: the name may hold spaces and brackets.
    const close = stat.lastIndexOf(')');
    if (close < 0) continue;
    parents.set(pid, Number(stat.slice(close + 2).split(' ')[1]));
    names.set(pid, stat.slice(stat.indexOf('(') + 1, close));
  }
  const below = new Map<number, string>();
  const walk = (parent: number) => {
    for (const [pid, ppid] of parents) {
      if (ppid !== parent || below.has(pid)) continue;
      below.set(pid, parent === root ? 'child' : (names.get(pid) ?? '?'));
      walk(pid);
    }
  };
  walk(root);
  return below;
}

/** In the window: presses "Replace my data" once it shows and waits for the restore's toast. */
function replaceAndWait(step: 'question' | 'restore'): Promise<string> {
  return new Promise((done, fail) => {
    const started = performance.now();
    const poll = () => {
      const button = [...document.querySelectorAll('button')].find(
        (b) => b.textContent?.trim() === 'Replace my data',
      );
      const toasts = [...document.querySelectorAll('.toast')].map((t) => t.textContent ?? '');
      const refused = document.querySelector('.toast-error');
      if (refused) return done(`refused: ${refused.textContent}`);
      if (step === 'question' && button) return done('asked');
      if (step === 'restore') {
        if (button && !button.disabled) button.click();
        const restored = toasts.find((t) => /^Restored \d+ invoices/.test(t.trim()));
        if (restored) return done('restored');
      }
      if (performance.now() - started > 600000) return fail(new Error(`no end to the ${step}`));
      setTimeout(poll, 25);
    };
    poll();
  });
}

/**
 * The restore of `file` in the desktop window (its settings screen, the file
 * picked through WebDriver as a person picks it), with the peaks of the host
 * process (which runs the database) and of the web process (the page).
 */
async function windowRestore(binary: string, email: string, password: string, size: number) {
  const window = await openWindow(binary, windowEnv, home);
  try {
    await window.evaluate(signIn, { email, password });
    await window.navigate('app://localhost/index.html#/settings?tab=backup');
    await window.evaluate(
      () =>
        new Promise<void>((done) => {
          const poll = () =>
            document.querySelector('input[aria-label="Backup file"]')
              ? done()
              : setTimeout(poll, 25);
          poll();
        }),
      null,
    );
    // The sign-in's automatic backup and first screens settle first.
    await new Promise((done) => setTimeout(done, 4000));
    const processes = await descendants(window.driverPid);
    const kinds = (name: string) =>
      name.startsWith('WebKitWebProces')
        ? 'web process'
        : name.startsWith('WebKitNetwork')
          ? 'network process'
          : name === 'child'
            ? 'window (host)'
            : null;
    const watched = [...processes].filter(([, name]) => kinds(name) !== null);
    const before = new Map<number, number>();
    for (const [pid] of watched) {
      await resetPeak(pid);
      before.set(pid, await statusBytes(pid, 'VmRSS'));
    }
    const peaks = new Map<number, number>();
    const sample = async () => {
      for (const [pid] of watched) {
        for (const field of ['VmHWM', 'VmRSS'] as const) {
          const bytes = await statusBytes(pid, field);
          if (bytes > (peaks.get(pid) ?? 0)) peaks.set(pid, bytes);
        }
      }
    };
    let running = true;
    const sampler = (async () => {
      while (running) {
        await sample();
        await new Promise((done) => setTimeout(done, 50));
      }
    })();
    const started = performance.now();
    let asked = '';
    let outcome = '';
    let readPeaks = new Map<number, number>();
    try {
      await window.chooseFile('input[aria-label="Backup file"]', file);
      asked = await window.evaluate(replaceAndWait, 'question' as const);
      await sample();
      readPeaks = new Map(peaks);
      if (asked === 'asked') outcome = await window.evaluate(replaceAndWait, 'restore' as const);
    } finally {
      running = false;
      await sampler;
    }
    await sample();
    const seconds = (performance.now() - started) / 1000;
    console.log(`desktop window: ${asked === 'asked' ? outcome : asked}; ${seconds.toFixed(1)} s`);
    for (const [pid, name] of watched) {
      console.log(
        `${kinds(name)} resident (sampled): ${rise(peaks.get(pid) ?? 0, before.get(pid) ?? 0, size)}`,
      );
      console.log(
        `  while the file was read: ${rise(readPeaks.get(pid) ?? 0, before.get(pid) ?? 0, size)}`,
      );
    }
    console.log(`load: ${(await readFile('/proc/loadavg', 'utf8')).trim()}`);
  } finally {
    await window.close();
  }
}

const dir = await mkdtemp(join(tmpdir(), 'tarvelo-restore-'));
// The window's own throw-away HOME, whose database file the account is made in.
const { home, env: windowEnv, dataDir } = await windowHome(dir);
const db = values.window ? join(dataDir, 'invoice-generator.db') : join(dir, 'restore.db');
const file = join(dir, 'invoice-backup.json');
try {
  // 1. The account and its backup file, written as the settings screen writes it.
  let server = await startServer(db);
  const email = 'restore.owner@example.com';
  let password = '';
  try {
    await runMigrations(server.sql);
    const account = await generateAccount(server.sql, {
      seed: 1,
      size: scaledSize(Number(values.scale)),
      email,
    });
    password = account.password;
    const logo =
      `data:image/png;base64,${'iVBORw0KGgo'.repeat(Math.ceil(Number(values['logo-chars']) / 11))}`.slice(
        0,
        Number(values['logo-chars']),
      );
    await server.sql.execute('UPDATE settings SET logo = ? WHERE user_id = ?', [
      logo,
      account.userId,
    ]);
    await server.sql.execute('UPDATE invoices SET biz_logo = ? WHERE user_id = ?', [
      logo,
      account.userId,
    ]);
    const chunks = await backupChunks(
      await new DataService(server.sql, account.userId).exportData(),
      true,
    );
    await writeFile(file, '');
    for (const chunk of chunks) await appendFile(file, chunk);
    // Not before the restore: only the restored account's backup is measured.
    if (!values['backup-only'])
      await server.sql.execute('UPDATE settings SET last_backup_at = ? WHERE user_id = ?', [
        new Date().toISOString(),
        account.userId,
      ]);
  } finally {
    await server.stop();
  }
  const size = (await stat(file)).size;
  console.log(`backup file: ${mb(size)} MB`);

  if (values.window) {
    await windowRestore(resolve(values.window), email, password, size);
    process.exit(0);
  }

  // 2. A fresh server, so its peak is the restore's and not the export's.
  server = await startServer(db);
  const browser = await launchChromium();
  try {
    const context = await sessionContext(browser, server);
    await context.addInitScript(() => {
      const w = window as unknown as { longTasks: number[] };
      w.longTasks = [];
      new PerformanceObserver((list) => {
        for (const entry of list.getEntries()) w.longTasks.push(entry.duration);
      }).observe({ type: 'longtask', buffered: true });
    });
    const page = await context.newPage();
    await page.goto(`${server.baseUrl}/#/login`);
    await page.getByLabel('Email').fill(email);
    await page.getByLabel('Password').fill(password);
    await page.getByRole('button', { name: 'Sign in' }).click();
    await page.getByRole('button', { name: 'Log out' }).waitFor({ timeout: 60000 });
    if (values['backup-only']) {
      // A light screen, so that only the backup's own work is left on the page's main thread.
      await page.goto(`${server.baseUrl}/#/settings?tab=backup`);
      await page.getByRole('button', { name: 'Restore from backup' }).waitFor();
      await page.waitForTimeout(500);
    } else {
      await restore(page, browser, server, size);
    }

    // 3. The automatic backup of the restored account, after its 2.5 s wait.
    await page.evaluate(() => ((window as unknown as { longTasks: number[] }).longTasks = []));
    const backupStarted = performance.now();
    const storedSize = () =>
      page.evaluate(
        () =>
          new Promise<number | null>((done) => {
            const open = indexedDB.open('tarvelo-backups');
            open.onupgradeneeded = () => open.transaction?.abort();
            open.onerror = () => done(null);
            open.onsuccess = () => {
              const get = open.result.transaction('backups').objectStore('backups').get('latest');
              get.onsuccess = () => {
                open.result.close();
                done(get.result ? (get.result.file as Blob).size : null);
              };
              get.onerror = () => done(null);
            };
          }),
      );
    let stored: number | null = null;
    while (stored === null && performance.now() - backupStarted < 600000) {
      await page.waitForTimeout(250);
      stored = await storedSize();
    }
    const backupSeconds = (performance.now() - backupStarted) / 1000;
    const tasks = await page.evaluate(
      () => (window as unknown as { longTasks: number[] }).longTasks,
    );
    console.log(
      `automatic backup: ${mb(Number(stored))} MB stored in ${backupSeconds.toFixed(1)} s (2.5 s of it waiting); ` +
        `longest main-thread task ${Math.max(0, ...tasks).toFixed(0)} ms, ${tasks.length} tasks over 50 ms, ` +
        `${tasks.reduce((a, b) => a + b, 0).toFixed(0)} ms in all; longest five: ` +
        [...tasks]
          .sort((a, b) => b - a)
          .slice(0, 5)
          .map((t) => t.toFixed(0))
          .join(', '),
    );
    await context.close();
  } finally {
    await browser.close();
    await server.stop();
  }
} finally {
  await rm(dir, { recursive: true, force: true });
}
