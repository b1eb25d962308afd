// The desktop window driven through WebKitWebDriver (W3C WebDriver over HTTP),
// for the benchmarks that measure the same page-side steps in the window as in
// Chromium. The window is the automation build of the host (`tarvelo-webdriver`),
// started by WebKitWebDriver with the environment given here (its own HOME).
import { spawn, type ChildProcess } from 'node:child_process';
import { createServer } from 'node:net';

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
