// Headless Chromium for the benchmarks that drive the page as a person does,
// with a context carrying the server's session cookie.
import { createRequire } from 'node:module';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import type { Browser, BrowserContext } from 'playwright-core';
import { CHROMIUM_FLAGS, CHROMIUM_PATH } from '../../e2e/chromium';
import type { BenchServer } from './server';

// playwright-core is installed for the browser tests only, in e2e/: the
// interface's packages do not hold it, so a tree set up by the run command
// alone (ui/ only) lacks it.
const E2E = resolve(fileURLToPath(import.meta.url), '../../../e2e/package.json');

function playwright(): typeof import('playwright-core') {
  try {
    return createRequire(E2E)('playwright-core') as typeof import('playwright-core');
  } catch (e) {
    if ((e as { code?: string }).code !== 'MODULE_NOT_FOUND') throw e;
    throw new Error(
      `playwright-core is not installed in ${dirname(E2E)}: run \`npm ci\` there ` +
        '(bash scripts/setup.sh and bash bench/run.sh do it)',
      { cause: e },
    );
  }
}

export function launchChromium(): Promise<Browser> {
  return playwright().chromium.launch({
    executablePath: CHROMIUM_PATH,
    headless: true,
    args: CHROMIUM_FLAGS,
  });
}

/** A desktop-sized context that the server knows as its browser session. */
export async function sessionContext(
  browser: Browser,
  server: BenchServer,
): Promise<BrowserContext> {
  const context = await browser.newContext({ viewport: { width: 1280, height: 820 } });
  const [name, value] = server.cookie.split('=');
  await context.addCookies([{ name, value, url: server.baseUrl }]);
  return context;
}
