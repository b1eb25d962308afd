// The desktop window driven through WebKitWebDriver (W3C WebDriver over HTTP),
// for the benchmarks that measure the same page-side steps in the window as in
// Chromium. The window is the automation build of the host (`tarvelo-webdriver`),
// started by WebKitWebDriver with the environment given here (its own HOME).
import { spawn, type ChildProcess } from 'node:child_process';
import { mkdir } from 'node:fs/promises';
import { createServer } from 'node:net';
import { join } from 'node:path';

function freePort(): Promise<number> {
  return new Promise((done, fail) => {
    const probe = createServer();
    probe.once('error', fail);
    probe.listen(0, '127.0.0.1', () => {
      const address = probe.address();
      const port = typeof address === 'object' && address ? address.port : 0;
      probe.close(() => done(port));
    });
  });
}

const sleep = (ms: number) => new Promise((done) => setTimeout(done, ms));

export interface WindowSession {
  /**
   * Runs `fn(arg)` in the page and resolves with what it resolves with; `fn` is
   * sent as source (or given as source), so it may use nothing from this side but
   * its argument.
   */
  evaluate<A, R>(fn: ((arg: A) => R | Promise<R>) | string, arg: A): Promise<R>;
  /** Loads `url` in the window and waits for its load event. */
  navigate(url: string): Promise<void>;
  /** Picks the file at `path` in the page's file input that `selector` finds, as a person would. */
  chooseFile(selector: string, path: string): Promise<void>;
  /** The process of WebKitWebDriver, whose descendants are the window's processes. */
  driverPid: number;
  /** Ends the session (the window closes) and WebKitWebDriver. */
  close(): Promise<void>;
}

export async function openWindow(
  binary: string,
  env: NodeJS.ProcessEnv,
  cwd: string,
): Promise<WindowSession> {
  const port = await freePort();
  const driver: ChildProcess = spawn('WebKitWebDriver', [`--port=${port}`], {
    env,
    cwd,
    stdio: 'ignore',
  });
  const base = `http://127.0.0.1:${port}`;
  const request = async (method: string, path: string, body?: unknown) => {
    const response = await fetch(base + path, {
      method,
      headers: { 'Content-Type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const reply = (await response.json()) as { value: unknown };
    if (!response.ok)
      throw new Error(`WebDriver ${method} ${path}: ${response.status} ${JSON.stringify(reply)}`);
    return reply.value;
  };
  const stopDriver = () => {
    driver.kill();
  };
  try {
    for (let started = Date.now(); ; await sleep(100)) {
      try {
        await request('GET', '/status');
        break;
      } catch (error) {
        if (Date.now() - started > 20000)
          throw new Error('WebKitWebDriver did not start', { cause: error });
      }
    }
    const created = (await request('POST', '/session', {
      capabilities: {
        alwaysMatch: { 'webkitgtk:browserOptions': { binary, args: ['--automation'] } },
      },
    })) as { sessionId: string };
    const session = `/session/${created.sessionId}`;
    await request('POST', `${session}/timeouts`, { script: 600000, pageLoad: 120000 });
    return {
      async evaluate<A, R>(fn: ((arg: A) => R | Promise<R>) | string, arg: A): Promise<R> {
        const script = `const done = arguments[arguments.length - 1];
          Promise.resolve().then(() => (${fn.toString()})(arguments[0]))
            .then((value) => done({ value }), (error) => done({ error: String(error && error.stack || error) }));`;
        const outcome = (await request('POST', `${session}/execute/async`, {
          script,
          args: [arg],
        })) as { value?: R; error?: string };
        if (outcome.error !== undefined) throw new Error(`in the window: ${outcome.error}`);
        return outcome.value as R;
      },
      async navigate(url) {
        await request('POST', `${session}/url`, { url });
      },
      async chooseFile(selector, path) {
        const found = (await request('POST', `${session}/element`, {
          using: 'css selector',
          value: selector,
        })) as Record<string, string>;
        const element = Object.values(found)[0];
        await request('POST', `${session}/element/${element}/value`, { text: path });
      },
      driverPid: driver.pid ?? -1,
      async close() {
        await request('DELETE', session).catch(() => undefined);
        stopDriver();
      },
    };
  } catch (error) {
    stopDriver();
    throw error;
  }
}

/** In the page: signs in through the form (keeping the session, so a reload stays signed in). */
export function signIn({ email, password }: { email: string; password: string }): Promise<void> {
  const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!;
  const type = (input: HTMLInputElement | null, value: string) => {
    if (!input) throw new Error('no sign-in field');
    setValue.call(input, value);
    input.dispatchEvent(new Event('input', { bubbles: true }));
  };
  return new Promise((done, fail) => {
    const started = performance.now();
    let submitted = false;
    const poll = () => {
      const signedIn = [...document.querySelectorAll('button')].some(
        (b) => b.textContent?.trim() === 'Log out',
      );
      if (signedIn) return done();
      const form = document.querySelector('form');
      if (!submitted && form?.querySelector('input[type=password]')) {
        type(form.querySelector('input[type=email]'), email);
        type(form.querySelector('input[type=password]'), password);
        const keep = form.querySelector<HTMLInputElement>('input[type=checkbox]');
        if (keep && !keep.checked) keep.click();
        form.querySelector<HTMLButtonElement>('button[type=submit]')?.click();
        submitted = true;
      }
      if (performance.now() - started > 120000) return fail(new Error('not signed in'));
      setTimeout(poll, 20);
    };
    poll();
  });
}

/**
 * A throw-away HOME in `dir` for the window, with the environment that points
 * it there, and the folder of the window's database file (made).
 */
export async function windowHome(
  dir: string,
): Promise<{ home: string; env: NodeJS.ProcessEnv; dataDir: string }> {
  const home = join(dir, 'home');
  const env: NodeJS.ProcessEnv = {
    ...process.env,
    HOME: home,
    XDG_DATA_HOME: join(home, 'data'),
    XDG_CONFIG_HOME: join(home, 'config'),
    XDG_CACHE_HOME: join(home, 'cache'),
    XDG_STATE_HOME: join(home, 'state'),
    XDG_RUNTIME_DIR: join(dir, 'runtime'),
    NO_AT_BRIDGE: '1',
  };
  const dataDir = join(home, 'data', 'com.tarvelo.invoicegenerator');
  await mkdir(dataDir, { recursive: true });
  await mkdir(env.XDG_RUNTIME_DIR!, { mode: 0o700 });
  return { home, env, dataDir };
}
