// Creates one large account in a database file through a real tarvelo-server.
//   cd ui && npx vite-node ../bench/generate/main.ts -- --db /tmp/big.db [--seed 1] [--scale 1]
// --scale shrinks every count (0.01 gives 100 documents) for quick trials.
// Prints the account's e-mail, password and counts as JSON on stdout.
import { parseArgs } from 'node:util';
import { resolve } from 'node:path';
import { runMigrations } from '../../ui/core/schema';
import { startServer } from '../lib/server';
import { checkAccount, generateAccount, scaledSize } from './account';

const { values } = parseArgs({
  args: process.argv.slice(2).filter((a) => a !== '--'),
  options: {
    db: { type: 'string' },
    seed: { type: 'string', default: '1' },
    scale: { type: 'string', default: '1' },
    email: { type: 'string', default: 'bench.owner@example.com' },
  },
});
if (!values.db) {
  console.error('usage: generate --db PATH [--seed N] [--scale F] [--email ADDRESS]');
  process.exit(2);
}

const server = await startServer(resolve(values.db));
try {
  await runMigrations(server.sql);
  const started = performance.now();
  const account = await generateAccount(server.sql, {
    seed: Number(values.seed),
    size: scaledSize(Number(values.scale)),
    email: values.email,
  });
  const seconds = (performance.now() - started) / 1000;
  const problems = await checkAccount(server.sql, account.userId);
  const { sampleDocumentIds: _ids, ...summary } = account;
  console.log(
    JSON.stringify({ ...summary, seconds: Number(seconds.toFixed(2)), problems }, null, 1),
  );
  if (problems.length > 0) process.exitCode = 1;
} finally {
  await server.stop();
}
