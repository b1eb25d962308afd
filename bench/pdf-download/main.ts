// "Download PDF" in the page as a person meets it, on generated accounts of two sizes
// (the size should not matter: a PDF reads one document): the first download after
// the program starts (a fresh page, the document view open for a moment before the
// click, as a person looks at it first) and later downloads of other documents in the
// same page. Timed in headless Chromium through the browser variant, from the click to
// the file handed to the browser (the moment the save link is clicked).
//   cd ui && npx vite-node ../bench/pdf-download/main.ts -- [--scales 0.1,1] [--reps 7] [--look 1500]
import { parseArgs } from 'node:util';
import { backupDone, loadAverage, signIn, withGeneratedAccount } from '../lib/account';
import { launchChromium, sessionContext } from '../lib/browser';
import { median } from '../lib/timing';

const { values } = parseArgs({
  args: process.argv.slice(2).filter((a) => a !== '--'),
  options: {
    scales: { type: 'string', default: '0.1,1' },
    reps: { type: 'string', default: '7' },
    look: { type: 'string', default: '1500' },
  },
});
const REPS = Number(values.reps);
/** How long the document is on screen before the click. */
const LOOK_MS = Number(values.look);

type Page = import('playwright-core').Page;

/** Installed before the page's scripts: notes when a file is handed to the browser. */
function noteSaves() {
  const w = window as unknown as { savedAt: number | null };
  w.savedAt = null;
  const click = HTMLAnchorElement.prototype.click;
  HTMLAnchorElement.prototype.click = function (this: HTMLAnchorElement) {
    if (this.download) w.savedAt = performance.now();
    return click.call(this);
  };
}

/** Opens the document's view, leaves it on screen for `look` ms, then times the download. */
async function download(page: Page, id: string, look: number): Promise<number> {
  await page.evaluate((id) => {
    location.hash = `#/invoices/${id}`;
  }, id);
  const button = page.getByRole('button', { name: 'Download PDF' });
  await button.waitFor();
  await page.waitForTimeout(look);
  return page.evaluate(async () => {
    const w = window as unknown as { savedAt: number | null };
    const button = [...document.querySelectorAll('button')].find(
      (b) => b.textContent?.trim() === 'Download PDF',
    );
    if (!button) throw new Error('no Download PDF button');
    w.savedAt = null;
    const start = performance.now();
    button.click();
    while (w.savedAt === null) await new Promise((done) => setTimeout(done, 1));
    return w.savedAt - start;
  });
}

const fmt = (ms: number) => `${ms.toFixed(0)} ms`;
const row = (cells: string[]) =>
  console.log(cells.map((c, i) => (i === 0 ? c.padEnd(52) : c.padStart(14))).join(''));

const results = new Map<string, string[]>();
const sizes: string[] = [];

for (const scale of values.scales.split(',').map(Number)) {
  const email = 'pdf.owner@example.com';
  await withGeneratedAccount(scale, email, async (server, account, size) => {
    sizes.push(`${size.documents} docs`);
    const put = (name: string, value: string) =>
      results.set(name, [...(results.get(name) ?? []), value]);
    const docs = await server.sql.select<{ id: string }>(
      "SELECT id FROM invoices WHERE user_id = ? AND doc_type = 'invoice' ORDER BY issue_date DESC, id LIMIT ?",
      [account.userId, 2 * REPS + 2],
    );
    const ids = docs.map((d) => d.id);

    const browser = await launchChromium();
    try {
      const context = await sessionContext(browser, server);
      await context.addInitScript(noteSaves);
      const page = await context.newPage();
      await signIn(page, server.baseUrl, email, account.password);
      // The automatic backup after the first sign-in keeps the page busy for a while.
      await backupDone(server.sql, account.userId);

      const first: number[] = [];
      const later: number[] = [];
      for (let i = 0; i < REPS; i++) {
        // A fresh page: nothing of the writer loaded, as after a start.
        await page.goto('about:blank');
        await page.goto(`${server.baseUrl}/#/items`);
        await page.locator('h1', { hasText: 'Items' }).waitFor();
        first.push(await download(page, ids[2 * i], LOOK_MS));
        later.push(await download(page, ids[2 * i + 1], 300));
      }
      put(`first "Download PDF" after start (view open ${LOOK_MS} ms)`, fmt(median(first)));
      put('a later "Download PDF" (another document)', fmt(median(later)));
      await context.close();
    } finally {
      await browser.close();
    }
  });
}

console.log(
  `\nclick -> file handed to the browser, medians of ${REPS} in headless Chromium; load average ${loadAverage()}`,
);
row(['step', ...sizes]);
for (const [name, cells] of results) row([name, ...cells]);
