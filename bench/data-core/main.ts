// Data-core benchmark over one large account on a real tarvelo-server.
//   cd ui && npx vite-node ../bench/data-core/main.ts -- [--scale F] [--rounds N] [--in-process PATH]
// Each line of the table compares two operations timed alternately in this run;
// the ratio is the figure to read, the medians only say what it was made of.
// --in-process names the in-process-select helper (built by bench/run.sh); without
// it the in-process lines are left out.
import { spawn } from 'node:child_process';
import { Agent, request } from 'node:http';
import { mkdtemp, rm } from 'node:fs/promises';
import { createInterface } from 'node:readline';
import { loadavg, tmpdir } from 'node:os';
import { basename, dirname, join } from 'node:path';
import { parseArgs } from 'node:util';
import { runMigrations } from '../../ui/core/schema';
import { DataService } from '../../ui/core/dataService';
import type { Sql } from '../../ui/platform/types';
import { insertStatement, type Statement } from '../../ui/core/statements';
import { newId } from '../../ui/core/text';
import { startServer } from '../lib/server';
import { eachCall, formatMs, median, sideBySide, type Side, table, timed } from '../lib/timing';
import { generateAccount, scaledSize } from '../generate/account';
import { replaceVsShell, restoreVsShell } from './restoreVsShell';
import { captureScreenStatements, screenStatementLines } from './screenStatements';

const { values } = parseArgs({
  args: process.argv.slice(2).filter((a) => a !== '--'),
  options: {
    scale: { type: 'string', default: '1' },
    rounds: { type: 'string', default: '1' },
    seed: { type: 'string', default: '1' },
    'in-process': { type: 'string' },
    // Only the restore lines, for measuring a change to the restore alone.
    'restore-only': { type: 'boolean', default: false },
  },
});
const scale = Number(values.scale);
/** Multiplies every round count: 0.5 for a quicker, noisier run. */
const roundsFactor = Number(values.rounds);
const rounds = (n: number) => Math.max(3, Math.round(n * roundsFactor));

/** The in-process helper as a Side: it times the statement itself, n times per request. */
class InProcess {
  private readonly child;
  private readonly replies: AsyncIterator<string>;

  constructor(binary: string, dbPath: string) {
    this.child = spawn(binary, [dirname(dbPath), basename(dbPath)], {
      stdio: ['pipe', 'pipe', 'inherit'],
    });
    this.replies = createInterface({ input: this.child.stdout })[Symbol.asyncIterator]();
  }

  side(query: string, params: unknown[]): Side {
    return (reps) => this.ask({ query, values: params, n: reps });
  }

  async batch(statements: readonly Statement[]): Promise<number> {
    const [ms] = await this.ask({
      statements: statements.map((s) => ({ query: s.sql, values: s.params })),
    });
    return ms;
  }

  private async ask(request: object): Promise<number[]> {
    this.child.stdin.write(`${JSON.stringify(request)}\n`);
    const next = await this.replies.next();
    if (next.done) throw new Error('in-process helper ended');
    const reply = JSON.parse(next.value) as { ms?: number[]; error?: string };
    if (!reply.ms) throw new Error(`in-process helper: ${reply.error}`);
    return reply.ms;
  }

  stop(): void {
    this.child.stdin.end();
  }
}

/**
 * One POST of a select on a connection of the given agent (false: a new
 * connection each time), for telling the HTTP hop's own cost from what
 * keeping a connection open adds or saves.
 */
function rawSelect(baseUrl: string, cookie: string, agent: Agent | false, query: string): Side {
  const body = JSON.stringify({ mode: 'all', sql: query, params: [] });
  const once = () =>
    new Promise<void>((done, fail) => {
      const req = request(
        new URL('/api/sql', baseUrl),
        {
          method: 'POST',
          agent,
          headers: {
            cookie,
            'content-type': 'application/json',
            'content-length': Buffer.byteLength(body),
          },
        },
        (res) => {
          res.resume();
          res.on('end', () =>
            res.statusCode === 200 ? done() : fail(new Error(`status ${res.statusCode}`)),
          );
        },
      );
      req.on('error', fail);
      req.end(body);
    });
  return eachCall(once);
}

const BATCH_ROWS = 5000;
const mb = (bytes: number) => bytes / (1024 * 1024);
const jsonBytes = (value: unknown) => Buffer.byteLength(JSON.stringify(value));

const dir = await mkdtemp(join(tmpdir(), 'tarvelo-data-core-bench-'));
const dbPath = join(dir, 'bench.db');
const server = await startServer(dbPath);
let helper: InProcess | null = null;
try {
  const sql: Sql = server.sql;
  await runMigrations(sql);
  const size = scaledSize(scale);
  const [genMs, account] = await timed(() =>
    generateAccount(sql, { seed: Number(values.seed), size }),
  );
  const repo = new DataService(sql, account.userId);
  const user = account.userId;
  const rowsMade = size.clients + size.documents + size.items + size.payments;
  console.log(
    `account: ${account.counts.invoices} invoices + ${account.counts.quotations} quotations, ` +
      `${account.counts.items} items, ${account.counts.payments} payments, ${account.counts.clients} clients ` +
      `(seed ${values.seed}); generated in ${(genMs / 1000).toFixed(1)} s ` +
      `(${Math.round(rowsMade / (genMs / 1000))} rows/s through batches)`,
  );

  const lines: string[][] = [['comparison (A / B)', 'median A', 'median B', 'A/B', 'runs']];
  const add = (label: string, r: { a: number[]; b: number[] }) => {
    const [ma, mb2] = [median(r.a), median(r.b)];
    lines.push([label, formatMs(ma), formatMs(mb2), (ma / mb2).toFixed(2), String(r.a.length)]);
  };
  const bare = (query: string, params: unknown[]) =>
    eachCall(() => sql.select(query, params as never));

  const invoicesBare = 'SELECT * FROM invoices WHERE user_id = ?';
  if (!values['restore-only']) {
    add(
      'listInvoices / bare SELECT * invoices',
      await sideBySide(
        eachCall(() => repo.listInvoices()),
        bare(invoicesBare, [user]),
        rounds(9),
      ),
    );

    const paymentsBare = 'SELECT * FROM payments WHERE user_id = ?';
    add(
      'listPayments(100000) / bare SELECT * payments',
      await sideBySide(
        eachCall(() => repo.listPayments(100000)),
        bare(paymentsBare, [user]),
        rounds(9),
      ),
    );

    let next = 0;
    const someId = () => account.sampleDocumentIds[next++ % account.sampleDocumentIds.length];
    add(
      'getInvoice / one-row SELECT by id',
      await sideBySide(
        eachCall(() => repo.getInvoice(someId())),
        eachCall(() =>
          sql.select('SELECT * FROM invoices WHERE id = ? AND user_id = ?', [someId(), user]),
        ),
        rounds(20),
        10,
      ),
    );

    const keepAlive = new Agent({ keepAlive: true, maxSockets: 1 });
    add(
      'SELECT 1: HTTP kept-alive / new connection',
      await sideBySide(
        rawSelect(server.baseUrl, server.cookie, keepAlive, 'SELECT 1 AS one'),
        rawSelect(server.baseUrl, server.cookie, false, 'SELECT 1 AS one'),
        rounds(10),
        10,
      ),
    );
    keepAlive.destroy();

    if (values['in-process']) {
      helper = new InProcess(values['in-process'], dbPath);
      add(
        'SELECT 1: HTTP / in-process service',
        await sideBySide(
          bare('SELECT 1 AS one', []),
          helper.side('SELECT 1 AS one', []),
          rounds(20),
          25,
        ),
      );
      add(
        'SELECT * invoices: HTTP / in-process',
        await sideBySide(bare(invoicesBare, [user]), helper.side(invoicesBare, [user]), rounds(7)),
      );

      // getInvoice's payments read, as written and with the account condition
      // kept out of index choice: far above 1 means the planner walks the
      // account's (user_id, date) index instead of the invoice's payments.
      const paymentsOfOne = (userTerm: string) =>
        `SELECT * FROM payments WHERE invoice_id = ? AND ${userTerm} = ? ORDER BY date DESC, created_at DESC`;
      const paidDoc = (
        await sql.select<{ id: string }>(
          'SELECT invoice_id AS id FROM payments WHERE user_id = ? LIMIT 1',
          [user],
        )
      )[0].id;
      add(
        "getInvoice's payments query / same with +user_id (in-process)",
        await sideBySide(
          helper.side(paymentsOfOne('user_id'), [paidDoc, user]),
          helper.side(paymentsOfOne('+user_id'), [paidDoc, user]),
          rounds(10),
          5,
        ),
      );

      // A restore is one large batch of inserts; this shows how much of its time
      // the HTTP hop (JSON both ways, one request) takes. The rows go into one
      // document and are removed again between runs, untimed.
      const target = account.sampleDocumentIds[0];
      const itemRows = () =>
        Array.from({ length: BATCH_ROWS }, (_, i) =>
          insertStatement('invoice_items', {
            id: newId(),
            invoice_id: target,
            position: 1000 + i,
            name: 'Batch row',
            description: 'Inserted by the benchmark',
            quantity: 1,
            unit_price: 12.5,
            discount: 0,
            discount_type: 'percent',
            tax_rate: 20,
            target_url: '',
            anchor_text: '',
            live_link: '',
          }),
        );
      const cleanUp = () =>
        sql.execute('DELETE FROM invoice_items WHERE invoice_id = ? AND position >= 1000', [
          target,
        ]);
      const batchSide =
        (send: (statements: Statement[]) => Promise<number>): Side =>
        async (reps) => {
          const times: number[] = [];
          for (let i = 0; i < reps; i++) {
            times.push(await send(itemRows()));
            await cleanUp();
          }
          return times;
        };
      const inProcess = helper;
      add(
        `batch of ${BATCH_ROWS} item inserts: HTTP / in-process`,
        await sideBySide(
          batchSide(async (statements) => (await timed(() => sql.batch(statements)))[0]),
          batchSide((statements) => inProcess.batch(statements)),
          rounds(5),
        ),
      );
    }
  }

  // Each screen's statements at this size and at a tenth of it: a second account in the same
  // file, of the next seed (a seed makes the same ids at every size).
  let screenLines = '';
  if (!values['restore-only']) {
    const small = await generateAccount(sql, {
      seed: Number(values.seed) + 1,
      size: scaledSize(scale / 10),
      email: 'bench.small@example.com',
    });
    const inProcess = helper;
    const time = (query: string, params: unknown[], reps: number) =>
      inProcess ? inProcess.side(query, params)(reps) : bare(query, params)(reps);
    const timedAt = async (userId: string) =>
      screenStatementLines(await captureScreenStatements(sql, userId), time, rounds(9));
    const [few, many] = [await timedAt(small.userId), await timedAt(user)];
    const docs = (a: typeof account) => a.counts.invoices + a.counts.quotations;
    screenLines = table([
      [
        `screen statements (${inProcess ? 'in-process' : 'HTTP'}, median)`,
        'call',
        `${docs(small)} docs`,
        `${docs(account)} docs`,
      ],
      ...many.map((line, i) => [line.screen, line.call, formatMs(few[i].ms), formatMs(line.ms)]),
    ]);
  }

  // Sizes of what the lists carry, for reading the list lines above.
  const listBytes = jsonBytes(await repo.listInvoices());
  const bareBytes = jsonBytes(await sql.select(invoicesBare, [user]));

  // The same rows through importData and through the sqlite3 shell, each into an empty account.
  const shellDoc = await repo.exportData();
  const shellPair = await restoreVsShell(sql, dbPath, dir, shellDoc);
  add(
    'importData / sqlite3 shell, literal INSERTs (empty account)',
    await sideBySide(shellPair.restore, shellPair.shell, rounds(3)),
  );
  // The same, replacing an account that holds every row already: the deletions count too.
  const replacePair = await replaceVsShell(sql, dbPath, dir, shellDoc);
  add(
    'importData / sqlite3 shell, same DELETEs + INSERTs (full account)',
    await sideBySide(replacePair.restore, replacePair.shell, rounds(3)),
  );

  // Backup last: a restore gives every row a new id.
  const exportMs: number[] = [];
  const importMs: number[] = [];
  let backupBytes = 0;
  let restoreFailure = '';
  for (let round = 0; round < rounds(3); round++) {
    const [te, doc] = await timed(() => repo.exportData());
    backupBytes = jsonBytes(doc);
    exportMs.push(te);
    try {
      const [ti] = await timed(() => repo.importData(doc));
      importMs.push(ti);
    } catch (e) {
      const cause = e instanceof Error && e.cause ? ` (${String(e.cause)})` : '';
      restoreFailure = `${e instanceof Error ? e.message : String(e)}${cause}`;
      break;
    }
  }
  const exportMedian = median(exportMs);
  const importMedian = median(importMs);
  lines.push([
    'importData / exportData (whole account)',
    formatMs(importMedian),
    formatMs(exportMedian),
    (importMedian / exportMedian).toFixed(2),
    String(importMs.length),
  ]);

  console.log('');
  console.log(table(lines));
  if (screenLines) console.log(`\n${screenLines}`);
  console.log('');
  console.log(
    `sqlite3 shell script: ${mb(shellPair.scriptBytes).toFixed(1)} MB of INSERT statements`,
  );
  console.log(
    `listInvoices reply ${mb(listBytes).toFixed(1)} MB vs bare SELECT * ${mb(bareBytes).toFixed(1)} MB (as JSON)`,
  );
  console.log(
    `backup document ${mb(backupBytes).toFixed(1)} MB (compact JSON): export ${(mb(backupBytes) / (exportMedian / 1000)).toFixed(1)} MB/s, ` +
      `import ${(mb(backupBytes) / (importMedian / 1000)).toFixed(1)} MB/s`,
  );
  if (restoreFailure) console.log(`importData FAILED on this account: ${restoreFailure}`);
  if (server.lastFailure()) console.log(`last failed request: ${server.lastFailure()}`);
  if (server.staleRetries() > 0) {
    console.log(
      `requests sent again after the server had closed their idle kept-alive connection: ${server.staleRetries()}`,
    );
  }
  console.log(
    `load average (1, 5, 15 min): ${loadavg()
      .map((x) => x.toFixed(2))
      .join(', ')}`,
  );
} finally {
  helper?.stop();
  await server.stop();
  await rm(dir, { recursive: true, force: true });
}
