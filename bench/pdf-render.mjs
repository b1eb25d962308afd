// Time to render an invoice PDF, first use and warm, for a 1-page and a 3-page document.
//   node bench/pdf-render.mjs [runs]        (from the repository root; default 7 runs)
// The renderer is bundled with Vite first (as the app ships it), then:
//   first use: a fresh Node process per run times loading the renderer chunk plus one render;
//   warm:      one process renders repeatedly after warming up.
// Prints medians in milliseconds and the 3-page/1-page ratios; nothing here is a pass/fail line.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const ui = resolve(dirname(fileURLToPath(import.meta.url)), '..', 'ui');
const runs = Number(process.argv[2] ?? 7);
const work = mkdtempSync(join(tmpdir(), 'tarvelo-pdf-bench-'));

// Vite lives in ui/node_modules; load it from there.
const { build } = await import(pathToFileURL(createRequire(join(ui, 'package.json')).resolve('vite')).href);

const entry = join(work, 'entry.ts');
writeFileSync(
  entry,
  `export { buildInvoicePdf } from '${ui}/output/invoicePdf';
export { sampleDoc, manyItems } from '${ui}/output/fixtures';
export { sampleLogo } from '${ui}/output/pngFixture';
export { PDFDocument } from '${join(ui, 'node_modules', 'pdf-lib', 'es', 'index.js')}';
`,
);
await build({
  configFile: false,
  root: ui,
  logLevel: 'silent',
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
  `const [mode, pages, n] = process.argv.slice(2);
const t0 = performance.now();
const m = await import(${JSON.stringify(bundle)});
const docs = {
  1: m.sampleDoc({ biz_logo: m.sampleLogo(600, 150) }),
  3: m.sampleDoc({ biz_logo: m.sampleLogo(600, 150) }, m.manyItems(30)),
};
const doc = docs[pages];
if (mode === 'first') {
  const t1 = performance.now();
  await m.buildInvoicePdf(doc);
  const t2 = performance.now();
  console.log(JSON.stringify([t2 - t0, t1 - t0, t2 - t1]));
} else {
  for (let i = 0; i < 5; i++) await m.buildInvoicePdf(doc);
  const times = [];
  for (let i = 0; i < Number(n); i++) {
    const s = performance.now();
    await m.buildInvoicePdf(doc);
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
const run = (...args) => JSON.parse(execFileSync(process.execPath, [child, ...args], { encoding: 'utf8' }));

// Check the page counts once, so the labels below are true.
const countPages = execFileSync(
  process.execPath,
  ['--input-type=module', '-e',
    `const m = await import(${JSON.stringify(bundle)});
     for (const items of [undefined, m.manyItems(30)]) {
       const bytes = await m.buildInvoicePdf(m.sampleDoc({}, items));
       console.log((await m.PDFDocument.load(bytes)).getPageCount());
     }`],
  { encoding: 'utf8' },
).trim().split('\n').map(Number);

const results = {};
for (const pages of ['1', '3']) {
  const first = [];
  for (let i = 0; i < runs; i++) first.push(run('first', pages));
  const warm = run('warm', pages, String(Math.max(runs, 20)));
  results[pages] = {
    first: median(first.map((r) => r[0])),
    load: median(first.map((r) => r[1])),
    render: median(first.map((r) => r[2])),
    warm: median(warm),
  };
}
rmSync(work, { recursive: true, force: true });

console.log(`load average ${(await import('node:os')).loadavg().map((x) => x.toFixed(1)).join(' ')}`);
console.log(`PDF render (pages checked: ${countPages.join(' and ')}), median of ${runs} fresh processes / ${Math.max(runs, 20)} warm runs`);
for (const pages of ['1', '3']) {
  const r = results[pages];
  console.log(
    `  ${pages}-page: first use ${r.first.toFixed(1)} ms (module load ${r.load.toFixed(1)} + first render ${r.render.toFixed(1)}), warm ${r.warm.toFixed(1)} ms`,
  );
}
console.log(`  ratio 3-page/1-page: first use ${(results['3'].first / results['1'].first).toFixed(2)}, warm ${(results['3'].warm / results['1'].warm).toFixed(2)}`);
