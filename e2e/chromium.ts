// Debian's Chromium as the browser tests and the benchmarks start it: headless,
// without the sandbox a container lacks, and without the background traffic
// (updates, sync, first-run pages) that would make runs differ.
export const CHROMIUM_PATH = '/usr/bin/chromium';
export const CHROMIUM_FLAGS = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];
