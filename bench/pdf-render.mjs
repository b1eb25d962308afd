// Time and size of an invoice PDF, first use and later ones, for a 1-page and a
// 3-page document, with the standard fonts (Helvetica, not embedded: the PDFs as
// they were before the embedded fonts) and the embedded ones side by side.
//   node bench/pdf-render.mjs [runs]        (from the repository root; default 7 runs)
// The renderer is bundled with Vite first (as the app ships it, fonts packed by the
// interface's own plugin), then:
//   first use: a fresh Node process per run times loading the renderer chunk, preparing
//              the fonts (the page does this when a document is opened) and one render;
//   later:     one process renders repeatedly after warming up.
// In the page: when Chromium and a built tarvelo-server are at hand ($TARVELO_SERVER,
// else build/server/tarvelo-server), the same later-PDF runs in the page, the writer
// chunk imported from the server as the app loads it, each beside a Node run.
// Runs of the two font kinds alternate, so a burst of load falls on both. Prints
// medians in milliseconds, the embedded/standard ratios and the file sizes; nothing
// here is a pass/fail line.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const ui = resolve(dirname(fileURLToPath(import.meta.url)), '..', 'ui');
const runs = Number(process.argv[2] ?? 7);
const work = mkdtempSync(join(tmpdir(), 'tarvelo-pdf-bench-'));

// Vite lives in ui/node_modules; load it from there.
const { build, loadConfigFromFile } = await import(
  pathToFileURL(createRequire(join(ui, 'package.json')).resolve('vite')).href
);
const uiConfig = await loadConfigFromFile(
  { command: 'build', mode: 'production' },
  join(ui, 'vite.config.ts'),
);

const entry = join(work, 'entry.ts');
writeFileSync(
  entry,
  `export { buildInvoicePdf, preparePdfFonts } from '${ui}/output/invoicePdf';
export { sampleDoc, manyItems, einvoiceSampleDoc } from '${ui}/output/fixtures';
export { einvoiceFile } from '${ui}/output/einvoice';
export { sampleLogo } from '${ui}/test/pngFixture';
export { PDFDocument } from '${join(ui, 'node_modules', 'pdf-lib', 'es', 'index.js')}';
`,
);
await build({
  configFile: false,
  root: ui,
  logLevel: 'silent',
  plugins: uiConfig.config.plugins,
  ssr: { noExternal: true },
  build: {
    outDir: join(work, 'dist'),
    target: 'node20',
    minify: true,
    ssr: entry,
    rollupOptions: { output: { format: 'es', entryFileNames: 'bundle.mjs' } },
  },
});
const bundle = pathToFileURL(join(work, 'dist', 'bundle.mjs')).href;

const child = join(work, 'child.mjs');
writeFileSync(
  child,
  `const [mode, pages, fonts, n] = process.argv.slice(2);
const t0 = performance.now();
const m = await import(${JSON.stringify(bundle)});
const docs = {
  1: m.sampleDoc({ biz_logo: m.sampleLogo(600, 150) }),
  3: m.sampleDoc({ biz_logo: m.sampleLogo(600, 150) }, m.manyItems(30)),
};
const doc = docs[pages];
const options = { fonts };
if (mode === 'docs') {
  console.log(JSON.stringify(docs));
} else if (mode === 'facturx') {
  // The same 1-page document plain and as Factur-X (its XML written each time,
  // as a download does), alternating so a burst of load falls on both.
  const edoc = m.einvoiceSampleDoc();
  const make = (embed) => m.buildInvoicePdf(edoc, embed ? { facturx: m.einvoiceFile(edoc, 'cii').xml } : {});
  for (let i = 0; i < 5; i++) await Promise.all([make(false), make(true)]);
  const times = { plain: [], facturx: [] };
  for (let i = 0; i < Number(n); i++) {
    for (const embed of [false, true]) {
      const s = performance.now();
      await make(embed);
      times[embed ? 'facturx' : 'plain'].push(performance.now() - s);
    }
  }
  console.log(JSON.stringify({ times, sizes: { plain: (await make(false)).length, facturx: (await make(true)).length } }));
} else if (mode === 'first') {
  const t1 = performance.now();
  if (fonts === 'embedded') await m.preparePdfFonts();
  const t2 = performance.now();
  await m.buildInvoicePdf(doc, options);
  const t3 = performance.now();
  console.log(JSON.stringify([t3 - t0, t1 - t0, t2 - t1, t3 - t2]));
} else {
  for (let i = 0; i < 5; i++) await m.buildInvoicePdf(doc, options);
  const times = [];
  for (let i = 0; i < Number(n); i++) {
    const s = performance.now();
    await m.buildInvoicePdf(doc, options);
    times.push(performance.now() - s);
  }
  console.log(JSON.stringify(times));
}
`,
);

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  const mid = Math.floor(s.length / 2);
  return s.length % 2 ? s[mid] : (s[mid - 1] + s[mid]) / 2;
};
const run = (...args) =>
  JSON.parse(execFileSync(process.execPath, [child, ...args], { encoding: 'utf8' }));

// Page counts and sizes once, so the labels below are true.
const KINDS = ['standard', 'embedded'];
const facts = JSON.parse(
  execFileSync(
    process.execPath,
    [
      '--input-type=module',
      '-e',
      `const m = await import(${JSON.stringify(bundle)});
       const logo = m.sampleLogo(600, 150);
       const out = {};
       for (const fonts of ${JSON.stringify(KINDS)}) {
         const size = async (doc) => (await m.buildInvoicePdf(doc, { fonts })).length;
         const three = await m.buildInvoicePdf(m.sampleDoc({ biz_logo: logo }, m.manyItems(30)), { fonts });
         out[fonts] = {
           plain: await size(m.sampleDoc({ client_name: 'Łódź Αθήνα Москва' })),
           logo: await size(m.sampleDoc({ biz_logo: logo })),
           three: three.length,
           pages: (await m.PDFDocument.load(three)).getPageCount(),
         };
       }
       console.log(JSON.stringify(out));`,
    ],
    { encoding: 'utf8' },
  ),
);

const warmRuns = Math.max(runs, 20);
const results = {};
for (const pages of ['1', '3']) {
  const first = Object.fromEntries(KINDS.map((k) => [k, []]));
  for (let i = 0; i < runs; i++) for (const k of KINDS) first[k].push(run('first', pages, k));
  for (const k of KINDS) {
    const warm = run('warm', pages, k, String(warmRuns));
    results[`${pages} ${k}`] = {
      first: median(first[k].map((r) => r[0])),
      load: median(first[k].map((r) => r[1])),
      prepare: median(first[k].map((r) => r[2])),
      render: median(first[k].map((r) => r[3])),
      warm: median(warm),
    };
  }
}

const facturx = run('facturx', '1', 'embedded', String(warmRuns));

// The same later PDFs in Chromium, beside a Node run of each.
const root = resolve(ui, '..');
const serverPath = process.env.TARVELO_SERVER || join(root, 'build', 'server', 'tarvelo-server');
const chunk =
  existsSync(join(ui, 'dist', 'assets')) &&
  readdirSync(join(ui, 'dist', 'assets')).find((f) => /^invoicePdf-.*\.js$/.test(f));
let inPage = null;
if (existsSync('/usr/bin/chromium') && existsSync(serverPath) && chunk) {
  inPage = await measureInPage(
    JSON.parse(
      execFileSync(process.execPath, [child, 'docs', '1', 'standard'], { encoding: 'utf8' }),
    ),
  );
} else {
  console.log(
    '(in-page figures left out: needs /usr/bin/chromium, a built tarvelo-server and ui/dist)',
  );
}
rmSync(work, { recursive: true, force: true });

async function measureInPage(docs) {
  const { chromium } = createRequire(join(root, 'e2e', 'package.json'))('playwright-core');
  const { spawn } = await import('node:child_process');
  const { createInterface } = await import('node:readline');
  const server = spawn(serverPath, ['--port', '0', '--db', join(work, 'page.db')], {
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  const browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: [
      '--headless',
      '--no-sandbox',
      '--disable-gpu',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
    ],
  });
  try {
    const entry = await new Promise((done) =>
      createInterface({ input: server.stdout }).once('line', done),
    );
    const page = await browser.newPage();
    await page.goto(entry.trim());
    const out = {};
    for (const pages of ['1', '3']) {
      for (const fonts of KINDS) {
        const node = median(run('warm', pages, fonts, String(warmRuns)));
        const times = await page.evaluate(
          async ({ docs, chunk, pages, fonts, n }) => {
            const mod = await import(`/assets/${chunk}`);
            // The chunk's exports are renamed by the bundler; find the renderer's namespace.
            const m = Object.values(mod).find((x) => x && typeof x.buildInvoicePdf === 'function');
            const doc = docs[pages];
            for (let i = 0; i < 5; i++) await m.buildInvoicePdf(doc, { fonts });
            const times = [];
            for (let i = 0; i < n; i++) {
              const s = performance.now();
              await m.buildInvoicePdf(doc, { fonts });
              times.push(performance.now() - s);
            }
            return times;
          },
          { docs, chunk, pages, fonts, n: warmRuns },
        );
        out[`${pages} ${fonts}`] = { page: median(times), node };
      }
    }
    return out;
  } finally {
    await browser.close();
    server.kill();
  }
}

const ms = (x) => `${x.toFixed(1)} ms`.padStart(10);
const kb = (x) => `${(x / 1024).toFixed(1)} KB`.padStart(10);
console.log(
  `load average ${(await import('node:os'))
    .loadavg()
    .map((x) => x.toFixed(1))
    .join(' ')}`,
);
console.log(
  `PDF render, median of ${runs} fresh processes / ${warmRuns} later PDFs in one process`,
);
console.log(
  `${''.padEnd(52)}${'standard'.padStart(10)}${'embedded'.padStart(10)}  embedded/standard`,
);
const row = (label, a, b, fmt) =>
  console.log(`  ${label.padEnd(50)}${fmt(a)}${fmt(b)}  ${(b / a).toFixed(2)}`);
for (const pages of ['1', '3']) {
  const s = results[`${pages} standard`];
  const e = results[`${pages} embedded`];
  row(`${pages}-page, first use (load + fonts + render)`, s.first, e.first, ms);
  console.log(
    `    parts, embedded: module load ${e.load.toFixed(1)} + fonts ${e.prepare.toFixed(1)} + first render ${e.render.toFixed(1)} ms`,
  );
  row(`${pages}-page, first render once the fonts are ready`, s.render, e.render, ms);
  row(`${pages}-page, later PDFs`, s.warm, e.warm, ms);
}
row('file size, 1 page, no logo', facts.standard.plain, facts.embedded.plain, kb);
row('file size, 1 page with a 600x150 logo', facts.standard.logo, facts.embedded.logo, kb);
row(
  `file size, ${facts.embedded.pages} pages with the logo`,
  facts.standard.three,
  facts.embedded.three,
  kb,
);
console.log(`Factur-X (e-invoice embedded, PDF/A-3b), 1 page, median of ${warmRuns} later PDFs`);
console.log(`${''.padEnd(52)}${'plain'.padStart(10)}${'Factur-X'.padStart(10)}  Factur-X/plain`);
row(
  'render (Factur-X: with writing the XML)',
  median(facturx.times.plain),
  median(facturx.times.facturx),
  ms,
);
row('file size', facturx.sizes.plain, facturx.sizes.facturx, kb);
if (inPage) {
  console.log(`Later PDFs in Chromium beside Node (median of ${warmRuns} each)`);
  console.log(`${''.padEnd(52)}${'Node'.padStart(10)}${'page'.padStart(10)}  page/Node`);
  for (const pages of ['1', '3']) {
    for (const fonts of KINDS) {
      const r = inPage[`${pages} ${fonts}`];
      row(`${pages}-page, ${fonts} fonts`, r.node, r.page, ms);
    }
  }
}
