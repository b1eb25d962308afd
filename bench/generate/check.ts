// Checks the generator on a small account: exact counts, stored totals that
// documentTotals gives for the stored items, amount_paid equal to the rounded
// sum of payments, numbers and counters as the services leave them, and the
// same rows from the same seed. Exits non-zero on the first failed check.
//   cd ui && npx vite-node ../bench/generate/check.ts
import assert from 'node:assert/strict';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { runMigrations } from '../../ui/core/schema';
import { DataService } from '../../ui/core/dataService';
import { documentTotals, roundMoney } from '../../ui/core/money';
import type { BackupDocument } from '../../ui/core/backup';
import { startServer } from '../lib/server';
import { checkAccount, generateAccount, type AccountSize } from './account';
import { countsSummingTo, SeededRandom } from './random';

const SIZE: AccountSize = { documents: 120, items: 600, payments: 240, clients: 9 };

/** The account's rows with everything that names the account itself left out. */
function comparable(doc: BackupDocument): unknown {
  const strip = <T extends object>(row: T) => {
    const copy = { ...row } as Record<string, unknown>;
    delete copy.user_id;
    return copy;
  };
  return {
    clients: doc.clients.map(strip),
    invoices: doc.invoices.map(strip),
    items: doc.items,
    payments: doc.payments.map(strip),
  };
}

async function generateIn(dir: string, name: string, seed: number, size = SIZE) {
  const server = await startServer(join(dir, name));
  try {
    await runMigrations(server.sql);
    const account = await generateAccount(server.sql, { seed, size, batchSize: 100 });
    const repo = new DataService(server.sql, account.userId);
    return {
      account,
      backup: await repo.exportData(),
      problems: await checkAccount(server.sql, account.userId),
      next: [await repo.peekNextNumber('invoice'), await repo.peekNextNumber('quotation')],
    };
  } finally {
    await server.stop();
  }
}

const dir = await mkdtemp(join(tmpdir(), 'tarvelo-generate-check-'));
try {
  // Counts that must add up exactly, whatever the free draw gave.
  for (const [n, total, min, max] of [
    [10, 10, 1, 12],
    [10, 120, 1, 12],
    [7, 0, 0, 8],
    [50, 333, 0, 8],
  ]) {
    const rng = new SeededRandom(n + total);
    const counts = countsSummingTo(rng, n, total, min, max, () => rng.int(0, 20));
    assert.equal(
      counts.reduce((a, b) => a + b, 0),
      total,
    );
    assert.ok(
      counts.every((c) => c >= min && c <= max),
      `counts within ${min}..${max}`,
    );
  }
  assert.throws(() => countsSummingTo(new SeededRandom(1), 3, 40, 1, 12, () => 1), /cannot split/);

  const first = await generateIn(dir, 'a.db', 7);
  const { account, backup } = first;
  assert.deepEqual(first.problems, []);
  assert.equal(backup.clients.length, SIZE.clients);
  assert.equal(backup.invoices.length, SIZE.documents);
  assert.equal(backup.items.length, SIZE.items);
  assert.equal(backup.payments.length, SIZE.payments);
  assert.equal(account.counts.invoices + account.counts.quotations, SIZE.documents);

  // Stored totals are what the service computes from the stored items.
  const itemsOf = new Map<string, typeof backup.items>();
  for (const item of backup.items)
    itemsOf.set(item.invoice_id, [...(itemsOf.get(item.invoice_id) ?? []), item]);
  for (const doc of backup.invoices) {
    const { subtotal, discount_total, tax_total, grand_total } = doc;
    assert.deepEqual(
      { subtotal, discount_total, tax_total, grand_total },
      documentTotals(itemsOf.get(doc.id) ?? []),
      doc.number,
    );
    const paid = backup.payments
      .filter((p) => p.invoice_id === doc.id)
      .reduce((sum, p) => sum + p.amount, 0);
    assert.equal(doc.amount_paid, roundMoney(paid), doc.number);
    assert.ok(doc.amount_paid <= doc.grand_total, `${doc.number} not paid beyond its total`);
  }

  // Numbers run without gaps per kind and the counters stand one past them, so a new save continues the series.
  const numbers = (prefix: string) =>
    backup.invoices
      .map((d) => d.number)
      .filter((n) => n.startsWith(prefix))
      .sort();
  const expected = (prefix: string, count: number) =>
    Array.from({ length: count }, (_, i) => `${prefix}${String(i + 1).padStart(4, '0')}`);
  assert.deepEqual(numbers('INV-'), expected('INV-', account.counts.invoices));
  assert.deepEqual(numbers('QT-'), expected('QT-', account.counts.quotations));
  assert.deepEqual(first.next, [
    `INV-${String(account.counts.invoices + 1).padStart(4, '0')}`,
    `QT-${String(account.counts.quotations + 1).padStart(4, '0')}`,
  ]);

  // The same seed gives the same rows; another seed gives other rows.
  const again = await generateIn(dir, 'b.db', 7);
  assert.deepEqual(comparable(again.backup), comparable(backup));
  const other = await generateIn(dir, 'c.db', 8);
  assert.notDeepEqual(comparable(other.backup), comparable(backup));

  console.log('generator checks passed');
} finally {
  await rm(dir, { recursive: true, force: true });
}
