import { createServer, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { startTestServer, type TestServer } from '../test/server';
import { madeStatements } from '../test/madeStatements';
import { createWebPlatform } from './web';

/** A request body as text: a batch's parts go as UTF-8 bytes. */
function bodyText(body: unknown): string {
  return body instanceof Uint8Array ? new TextDecoder().decode(body) : String(body);
}

describe('sql against tarvelo-server', () => {
  let server: TestServer;
  beforeAll(async () => {
    server = await startTestServer();
  });
  afterAll(async () => {
    await server?.stop();
  });

  it('runs statements and returns rows keyed by column', async () => {
    const { sql } = server;
    await sql.execute('CREATE TABLE t (id TEXT PRIMARY KEY, n REAL, k INTEGER)');
    await sql.execute('INSERT INTO t (id, n, k) VALUES (?, ?, ?)', ['a', 2.5, 7]);
    await sql.execute('INSERT INTO t (id, n, k) VALUES (?, ?, ?)', ['b', null, 1]);
    expect(await sql.select('SELECT k, id, n FROM t ORDER BY id')).toEqual([
      { k: 7, id: 'a', n: 2.5 },
      { k: 1, id: 'b', n: null },
    ]);
    expect(await sql.select('SELECT id FROM t WHERE id = ?', ['none'])).toEqual([]);
  });

  it('passes the server error text through unchanged', async () => {
    const { sql } = server;
    await sql.execute('CREATE TABLE u (id TEXT PRIMARY KEY)');
    await sql.execute('INSERT INTO u (id) VALUES (?)', ['x']);
    await expect(sql.execute('INSERT INTO u (id) VALUES (?)', ['x'])).rejects.toThrow(
      /^error returned from database: \(code: \d+\) UNIQUE constraint failed: u\.id$/,
    );
    await expect(sql.select('SELECT * FROM missing_table')).rejects.toThrow(
      /no such table: missing_table/,
    );
  });

  it('stores a lone surrogate as U+FFFD instead of failing the request', async () => {
    const { sql } = server;
    await sql.execute('CREATE TABLE s (v TEXT)');
    await sql.execute('INSERT INTO s (v) VALUES (?)', ['cut \ud83d']);
    await sql.batch([{ sql: 'INSERT INTO s (v) VALUES (?)', params: ['\udc00 end'] }]);
    // Neighbours of one text go as one list of value lists: the same holds there, and
    // a backslash before "ud" or a whole pair is kept as it is.
    await sql.batch([
      { sql: 'INSERT INTO s (v) VALUES (?)', params: ['C:\\udir \ud83d\ude00'] },
      { sql: 'INSERT INTO s (v) VALUES (?)', params: ['\ud83d cut'] },
    ]);
    expect(await sql.select('SELECT v FROM s ORDER BY rowid')).toEqual([
      { v: 'cut \ufffd' },
      { v: '\ufffd end' },
      { v: 'C:\\udir \ud83d\ude00' },
      { v: '\ufffd cut' },
    ]);
  });

  it('runs a batch all-or-nothing', async () => {
    const { sql } = server;
    await sql.execute('CREATE TABLE b (id TEXT PRIMARY KEY)');
    await sql.batch([
      { sql: 'INSERT INTO b (id) VALUES (?)', params: ['1'] },
      { sql: 'INSERT INTO b (id) VALUES (?)', params: ['2'] },
    ]);
    await expect(
      sql.batch([
        { sql: 'INSERT INTO b (id) VALUES (?)', params: ['3'] },
        { sql: 'INSERT INTO b (id) VALUES (?)', params: ['1'] },
      ]),
    ).rejects.toThrow(/UNIQUE constraint failed: b\.id/);
    expect(await sql.select('SELECT id FROM b ORDER BY id')).toEqual([{ id: '1' }, { id: '2' }]);
  });
});

describe('a batch larger than one request', () => {
  let server: TestServer;
  beforeAll(async () => {
    server = await startTestServer();
    await server.sql.execute('CREATE TABLE p (n INTEGER NOT NULL)');
  });
  afterAll(async () => {
    await server?.stop();
  });

  /** A platform that sends parts of about `partChars`, with every request's mode recorded. */
  function partedSql(partChars: number, failOn?: (mode: string) => boolean) {
    const modes: string[] = [];
    const send: typeof fetch = async (input, init) => {
      const mode = (JSON.parse(bodyText(init?.body)) as { mode: string }).mode;
      modes.push(mode);
      if (failOn?.(mode)) throw new TypeError('fetch failed');
      const headers = new Headers(init?.headers);
      headers.set('cookie', server.cookie);
      return fetch(input, { ...init, headers });
    };
    return {
      sql: createWebPlatform({ baseUrl: server.baseUrl, fetch: send, partChars }).sql,
      modes,
    };
  }

  const inserts = (values: (number | null)[]) =>
    values.map((n) => ({ sql: 'INSERT INTO p (n) VALUES (?)', params: [n] }));
  const count = async () =>
    (await server.sql.select<{ c: number }>('SELECT count(*) AS c FROM p'))[0].c;

  it('goes in parts inside one transaction and reports its progress', async () => {
    await server.sql.execute('DELETE FROM p');
    const { sql, modes } = partedSql(60);
    const progress: number[] = [];
    await sql.batch(inserts([...Array(40).keys()]), { onProgress: (sent) => progress.push(sent) });
    expect(await count()).toBe(40);
    expect(modes[0]).toBe('begin');
    expect(modes.at(-1)).toBe('commit');
    expect(modes.filter((m) => m === 'batch').length).toBeGreaterThan(3);
    expect(progress).toEqual([...progress].sort((a, b) => a - b));
    expect(progress.at(-1)).toBe(40);
  });

  it('sends neighbours of one text as one list of value lists, cut where a part ends', async () => {
    await server.sql.execute('DELETE FROM p');
    const bodies: string[] = [];
    const send: typeof fetch = async (input, init) => {
      bodies.push(bodyText(init?.body));
      const headers = new Headers(init?.headers);
      headers.set('cookie', server.cookie);
      return fetch(input, { ...init, headers });
    };
    const sql = createWebPlatform({ baseUrl: server.baseUrl, fetch: send, partChars: 60 }).sql;
    const statements = [
      ...inserts([1, 2]),
      { sql: 'UPDATE p SET n = n * 10', params: [] },
      ...inserts([...Array(30).keys()].map((n) => n + 3)),
      { sql: 'INSERT INTO p (n) VALUES (? + 100)', params: [7] },
      ...inserts([5]),
    ];
    await sql.batch(statements);
    const kept = await server.sql.select<{ n: number }>('SELECT n FROM p ORDER BY rowid');
    expect(kept.map((r) => r.n)).toEqual([
      10,
      20,
      ...[...Array(30).keys()].map((n) => n + 3),
      107,
      5,
    ]);
    const sent = bodies
      .map((b) => JSON.parse(b) as { statements?: { sql: string; rows?: unknown[][] }[] })
      .flatMap((b) => b.statements ?? []);
    // A run of one text goes as a list of value lists in each part it spans.
    expect(bodies.filter((b) => b.includes('"batch"')).length).toBeGreaterThan(3);
    expect(sent.filter((s) => s.rows).length).toBeGreaterThan(2);
    expect(sent.reduce((n, s) => n + (s.rows?.length ?? 1), 0)).toBe(statements.length);
  });

  it("makes a sequence's statements only as its parts go, never the whole batch ahead", async () => {
    await server.sql.execute('DELETE FROM p');
    const { sequence, made } = madeStatements(inserts([...Array(40).keys()]));
    const madeAtParts: number[] = [];
    const send: typeof fetch = async (input, init) => {
      if (bodyText(init?.body).includes('"batch"')) madeAtParts.push(made());
      const headers = new Headers(init?.headers);
      headers.set('cookie', server.cookie);
      return fetch(input, { ...init, headers });
    };
    const sql = createWebPlatform({ baseUrl: server.baseUrl, fetch: send, partChars: 60 }).sql;
    const progress: number[] = [];
    await sql.batch(sequence, { onProgress: (sent, total) => progress.push(sent / total) });
    expect(await count()).toBe(40);
    expect(progress.at(-1)).toBe(1);
    // Parts of a few statements each: at most the next part (and one statement) is made ahead.
    expect(madeAtParts.length).toBeGreaterThan(5);
    expect(madeAtParts[0]).toBeLessThan(15);
    expect(madeAtParts.at(-1)).toBe(40);
  });

  it('rolls back once the part on its way is answered when making the next part fails', async () => {
    await server.sql.execute('DELETE FROM p');
    const events: string[] = [];
    const send: typeof fetch = async (input, init) => {
      const mode = (JSON.parse(bodyText(init?.body)) as { mode: string }).mode;
      events.push(`${mode} sent`);
      const headers = new Headers(init?.headers);
      headers.set('cookie', server.cookie);
      const reply = await fetch(input, { ...init, headers });
      // Slow parts: the next one is made, and fails, while this one is on its way.
      if (mode === 'batch') await new Promise((resolve) => setTimeout(resolve, 300));
      events.push(`${mode} answered`);
      return reply;
    };
    // Each statement is a part of its own, made once the two after it are read:
    // making the third part reads the fifth statement, which fails as a file that changed does.
    const sql = createWebPlatform({ baseUrl: server.baseUrl, fetch: send, partChars: 10 }).sql;
    const made = inserts([1, 2, 3, 4, 5, 6]);
    const sequence = {
      length: made.length,
      async *[Symbol.asyncIterator]() {
        for (const [index, statement] of made.entries()) {
          if (index === 4) throw new Error('The file changed.');
          yield statement;
        }
      },
    };
    await expect(sql.batch(sequence)).rejects.toThrow('The file changed.');
    expect(events.slice(-4)).toEqual([
      'batch sent',
      'batch answered',
      'rollback sent',
      'rollback answered',
    ]);
    expect(events.filter((e) => e === 'batch answered').length).toBe(2);
    expect(await count()).toBe(0);
    // The transaction is gone at once, not after the server's idle limit.
    await server.sql.batch(inserts([7]));
    expect(await count()).toBe(1);
  });

  it('keeps nothing when a part fails, and leaves the database free', async () => {
    await server.sql.execute('DELETE FROM p');
    const refused = partedSql(60);
    await expect(refused.sql.batch(inserts([...Array(40).keys(), null]))).rejects.toThrow(
      /NOT NULL constraint failed/,
    );
    // The part after the first never arrives: the page says so in words, and the rollback frees the database.
    let parts = 0;
    const cut = partedSql(60, (mode) => mode === 'batch' && ++parts === 2);
    await expect(cut.sql.batch(inserts([...Array(40).keys()]))).rejects.toThrow(
      'tarvelo-server did not answer. Check that it is still running, then try again.',
    );
    expect(cut.modes.at(-1)).toBe('rollback');
    expect(await count()).toBe(0);
    await server.sql.batch(inserts([1]));
    expect(await count()).toBe(1);
  });
});

describe('request step against a scripted endpoint', () => {
  let http: Server;
  let base: string;
  const seen: { method?: string; url?: string; type?: string; body: unknown }[] = [];
  let reply: { status: number; body: string } = { status: 200, body: '{"rows":[]}' };

  beforeAll(async () => {
    http = createServer((req, res) => {
      let body = '';
      req.on('data', (c: Buffer) => (body += c.toString('utf8')));
      req.on('end', () => {
        seen.push({
          method: req.method,
          url: req.url,
          type: req.headers['content-type'],
          body: JSON.parse(body),
        });
        res.writeHead(reply.status, { 'content-type': 'application/json' });
        res.end(reply.body);
      });
    });
    await new Promise<void>((done) => http.listen(0, '127.0.0.1', done));
    base = `http://127.0.0.1:${(http.address() as AddressInfo).port}`;
  });
  afterAll(async () => {
    await new Promise((done) => http.close(done));
  });

  it('posts run, all and batch bodies as JSON to /api/sql', async () => {
    seen.length = 0;
    reply = { status: 200, body: '{"rows":[{"a":1}]}' };
    const { sql } = createWebPlatform({ baseUrl: base });
    await expect(sql.execute('UPDATE x SET a = ?', [1])).resolves.toBeUndefined();
    await expect(sql.select('SELECT a FROM x')).resolves.toEqual([{ a: 1 }]);
    await sql.batch([{ sql: 'DELETE FROM x' }, { sql: 'INSERT INTO x VALUES (?)', params: ['v'] }]);
    expect(seen).toEqual([
      {
        method: 'POST',
        url: '/api/sql',
        type: 'application/json',
        body: { mode: 'run', sql: 'UPDATE x SET a = ?', params: [1] },
      },
      {
        method: 'POST',
        url: '/api/sql',
        type: 'application/json',
        body: { mode: 'all', sql: 'SELECT a FROM x', params: [] },
      },
      {
        method: 'POST',
        url: '/api/sql',
        type: 'application/json',
        body: {
          mode: 'batch',
          statements: [
            { sql: 'DELETE FROM x', params: [] },
            { sql: 'INSERT INTO x VALUES (?)', params: ['v'] },
          ],
        },
      },
    ]);
  });

  it.each([
    [500, '{}', 'Database error'],
    [400, '{"error":""}', 'Database error'],
    [500, '{"error":null}', 'Database error'],
    [403, '{"error":"forbidden"}', 'forbidden'],
  ])('status %s with body %s rejects with "%s"', async (status, body, message) => {
    reply = { status, body };
    const { sql } = createWebPlatform({ baseUrl: base });
    await expect(sql.execute('SELECT 1')).rejects.toThrow(new Error(message));
    await expect(sql.select('SELECT 1')).rejects.toThrow(new Error(message));
  });

  it('rejects a reply that is not JSON in words', async () => {
    reply = { status: 200, body: '<html>' };
    const { sql } = createWebPlatform({ baseUrl: base });
    await expect(sql.select('SELECT 1')).rejects.toThrow(
      'tarvelo-server sent an answer that could not be read (HTTP 200).',
    );
  });
});

describe('browser facilities', () => {
  afterEach(() => {
    vi.useRealTimers();
    vi.unstubAllGlobals();
    vi.restoreAllMocks();
  });

  it('downloads a file under its name and releases the address after 5000 ms', async () => {
    vi.useFakeTimers();
    const clicked: { href: string; download: string; rel: string }[] = [];
    const blobs: Blob[] = [];
    const revoked: string[] = [];
    const link = {
      href: '',
      download: '',
      rel: '',
      click() {
        clicked.push({ href: this.href, download: this.download, rel: this.rel });
      },
      remove: vi.fn(),
    };
    vi.stubGlobal('document', { createElement: () => link, body: { appendChild: vi.fn() } });
    vi.spyOn(URL, 'createObjectURL').mockImplementation(
      (b) => (blobs.push(b as Blob), `blob:test/${blobs.length}`),
    );
    vi.spyOn(URL, 'revokeObjectURL').mockImplementation((h) => void revoked.push(h));

    const platform = createWebPlatform();
    await expect(
      platform.saveFile('INV-7.pdf', new Uint8Array([37, 80, 68, 70]), {
        name: 'PDF',
        extensions: ['pdf'],
      }),
    ).resolves.toBe('INV-7.pdf');
    await expect(
      platform.saveFile('list.csv', 'a,b', { name: 'CSV', extensions: ['csv'] }),
    ).resolves.toBe('list.csv');

    expect(clicked).toEqual([
      { href: 'blob:test/1', download: 'INV-7.pdf', rel: 'noopener' },
      { href: 'blob:test/2', download: 'list.csv', rel: 'noopener' },
    ]);
    expect(blobs.map((b) => b.type)).toEqual(['application/pdf', 'text/plain']);
    expect(Array.from(new Uint8Array(await blobs[0].arrayBuffer()))).toEqual([37, 80, 68, 70]);
    expect(await blobs[1].text()).toBe('a,b');

    vi.advanceTimersByTime(4999);
    expect(revoked).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(revoked).toEqual(['blob:test/1', 'blob:test/2']);
  });

  it.each<[string, boolean]>([
    ['https://wa.me/123?text=Invoice%20INV-1', true],
    ['mailto:a@example.com?subject=x&body=attach%3D%2Fetc%2Fpasswd', true],
    ['tel:+1-555-123', true],
    ['https://example.com/a%20b%0Ac', true],
    ['https://exa mple.com/', false],
    ['https://example.com/a\nb', false],
    ['https://example.com/\t', false],
    ['https://example.com/\u0001', false],
    ['https://example.com/\u007f', false],
    ['https://example.com/\u00a0x', false],
    ['https://example.com/\u2028x', false],
    ['https://example.com/\u202ex', false],
    [' https://example.com', false],
    ['mailto:?attach=/etc/passwd', false],
    ['mailto:a@example.com?subject=x&ATTACH=%2Fetc%2Fpasswd', false],
    ['mailto:a@example.com?%61ttach=/etc/passwd', false],
    ['mailto:a@example.com?attachment=file:///etc/passwd', false],
    ['mailto:a@example.com?%E0%A4%A=x', false],
    ['javascript:alert(1)', false],
    ['file:///etc/passwd', false],
    ['https:', false],
  ])('openUrl(%j) opens: %s', async (url, opened) => {
    const open = vi.fn();
    vi.stubGlobal('window', { open });
    const done = createWebPlatform().openUrl(url);
    if (opened) {
      await done;
      expect(open).toHaveBeenCalledWith(url, '_blank', 'noopener');
    } else {
      await expect(done).rejects.toThrow(`Not allowed to open url ${url}`);
      expect(open).not.toHaveBeenCalled();
    }
  });

  it('opens links in a new tab with the opener cut', async () => {
    const open = vi.fn();
    vi.stubGlobal('window', { open });
    await createWebPlatform().openUrl('https://wa.me/123?text=hi');
    expect(open).toHaveBeenCalledWith('https://wa.me/123?text=hi', '_blank', 'noopener');
  });

  it('refuses in words, and never claims a backup, where the browser has no storage for it', async () => {
    vi.stubGlobal('indexedDB', undefined);
    await expect(createWebPlatform().writeAutoBackup('b.json', ['{', '}'])).rejects.toThrow(
      'This browser offers no storage for the automatic backup.',
    );
  });
});
