// Backup files as a person makes and restores them on the settings screen:
// the saved file is read back by Python's json module (checks/backup_links.py),
// restored into a second account and compared there, and files that are not
// backups are turned away without changing anything.
import { execFileSync } from 'node:child_process';
import { mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import {
  formatDate,
  todayIso,
  type ClientRow,
  type DataService,
  type DocumentInput,
} from '../ui/core';
import { openAs, prepareAccount, type PreparedAccount } from './checks/preparedAccount';
import { BACKUP_MEMBERS } from '../ui/test/backupMembers';
import { FILE_CHANGED } from '../ui/core/backupText';
import { see, setUpServerAndBrowser } from './harness';

const CHECKER = join(dirname(fileURLToPath(import.meta.url)), 'checks', 'backup_links.py');

interface Summary {
  app: string;
  version: number;
  members: string[];
  indent: [number, number];
  bom: boolean;
  ascii_escapes: boolean;
  counts: { clients: number; invoices: number; items: number; payments: number };
  dangling: number;
  ids: string[];
  picture: unknown;
}

function readBackup(path: string): Summary {
  return JSON.parse(execFileSync('python3', [CHECKER, path], { encoding: 'utf8' })) as Summary;
}

const { server, browser } = setUpServerAndBrowser();
let page: Page;
let dir: string;
let owner: PreparedAccount;
let other: PreparedAccount;

function doc(client: ClientRow, over: Partial<DocumentInput>): DocumentInput {
  return {
    doc_type: 'invoice',
    issue_date: '2026-02-01',
    due_date: '2026-02-15',
    currency: 'USD',
    state: 'Sent',
    client_id: client.id,
    client_name: client.name,
    client_email: client.email,
    items: [
      {
        name: 'Strategy',
        quantity: 2,
        unit_price: 150,
        discount: 0,
        discount_type: 'percent',
        tax_rate: 10,
      },
      {
        name: 'Logo set',
        quantity: 1,
        unit_price: 99.5,
        discount: 5,
        discount_type: 'amount',
        tax_rate: 0,
      },
    ],
    ...over,
  };
}

async function counts(repo: DataService) {
  const data = await repo.exportData();
  return {
    clients: data.clients.length,
    invoices: data.invoices.length,
    items: data.items.length,
    payments: data.payments.length,
  };
}

beforeAll(async () => {
  dir = await mkdtemp(join(tmpdir(), 'tarvelo-backup-'));

  owner = await prepareAccount(server());
  const repo = owner.repo;
  await repo.saveSettings({
    business_name: 'Café Ünal Studio',
    next_invoice_no: 1,
    default_due_days: 14,
  });
  const cafe = await repo.saveClient({ name: 'Café Ünal', email: 'cafe@unal.example' });
  const bolt = await repo.saveClient({ name: 'Bolt Works' });
  const first = await repo.saveInvoice(doc(cafe, {}));
  await repo.addPayment(first.id, { amount: 100, date: '2026-02-03', method: 'Cash' });
  await repo.addPayment(first.id, {
    amount: first.grand_total - 100 + 20,
    date: '2026-02-04',
    method: 'Other',
    is_adjustment: 1,
    note: 'rounding up',
  });
  const quote = await repo.saveInvoice(doc(bolt, { doc_type: 'quotation', due_date: '' }));
  const converted = await repo.convertQuotation(quote.id);
  await repo.addPayment(converted.id, {
    amount: 50,
    date: '2026-02-05',
    method: 'PayPal',
    reference: 'PP-1',
  });
  await repo.saveInvoice(doc(bolt, { state: 'Draft', currency: 'EUR' }));

  other = await prepareAccount(server());
  const stray = await other.repo.saveClient({ name: 'Someone Else' });
  await other.repo.saveInvoice(doc(stray, {}));
});

afterAll(async () => {
  if (dir) await rm(dir, { recursive: true, force: true });
});

async function openBackupTab(): Promise<void> {
  await page.goto(`${server().origin}/#/settings?tab=backup`);
  await see(page.getByRole('button', { name: 'Save backup file' })).toBeVisible();
}

function toast(text: string) {
  return page.locator('.toast', { hasText: text });
}

function chooser() {
  return page.locator('input[type=file][aria-label="Backup file"]');
}

let savedPath = '';
let saved: Summary;

describe('saving a backup file', () => {
  it('writes every row, indented by one space, as Python reads it', async () => {
    page = await openAs(browser(), server(), owner, '/settings?tab=backup');
    await openBackupTab();
    const [download] = await Promise.all([
      page.waitForEvent('download'),
      page.getByRole('button', { name: 'Save backup file' }).click(),
    ]);
    expect(download.suggestedFilename()).toBe(`invoice-backup-${todayIso()}.json`);
    savedPath = join(dir, 'saved.json');
    await download.saveAs(savedPath);
    await see(toast('Backup saved')).toBeVisible();

    saved = readBackup(savedPath);
    expect(saved).toMatchObject({
      app: 'invoice-generator',
      version: 2,
      members: BACKUP_MEMBERS,
      indent: [1, 2],
      bom: false,
      ascii_escapes: false,
      counts: { clients: 2, invoices: 4, items: 8, payments: 3 },
      dangling: 0,
    });
    const text = await readFile(savedPath, 'utf8');
    expect(text).toContain('"business_name": "Café Ünal Studio"');
  });
});

describe('restoring', () => {
  async function pick(name: string, body: string) {
    await chooser().setInputFiles({
      name,
      mimeType: 'application/json',
      buffer: Buffer.from(body),
    });
  }

  it('turns away a file that is not JSON at once, also when picked twice', async () => {
    await page.context().close();
    page = await openAs(browser(), server(), other, '/settings?tab=backup');
    await openBackupTab();
    const before = await counts(other.repo);
    // Toasts are counted as they appear, since an earlier one may already be gone.
    await page.evaluate(() => {
      (window as unknown as { refusals: number }).refusals = 0;
      new MutationObserver((records) => {
        for (const record of records) {
          for (const node of Array.from(record.addedNodes)) {
            if (
              node instanceof HTMLElement &&
              node.textContent === 'This file is not a valid backup.'
            ) {
              (window as unknown as { refusals: number }).refusals += 1;
            }
          }
        }
      }).observe(document.body, { childList: true, subtree: true });
    });
    const refusals = () =>
      page.evaluate(() => (window as unknown as { refusals: number }).refusals);
    for (let attempt = 1; attempt <= 2; attempt += 1) {
      await pick('notes.json', 'this is { not json');
      await expect.poll(refusals).toBe(attempt);
      await see(page.getByRole('dialog')).toHaveCount(0);
    }
    expect(await counts(other.repo)).toEqual(before);
  });

  it('refuses a JSON file that is no backup before asking, and names what a real one holds', async () => {
    await openBackupTab();
    const before = await counts(other.repo);
    await pick('other.json', JSON.stringify({ app: 'something-else', clients: [], invoices: [] }));
    await see(toast('This file is not an Invoice Generator backup.')).toBeVisible();
    await see(page.getByRole('dialog')).toHaveCount(0);
    expect(await counts(other.repo)).toEqual(before);

    await chooser().setInputFiles(savedPath);
    const dialog = page.getByRole('dialog', { name: 'Restore this backup?' });
    const day = formatDate(JSON.parse(await readFile(savedPath, 'utf8')).exported_at.slice(0, 10));
    await see(dialog.locator('.backup-summary')).toHaveText(
      `This backup, saved on ${day}, holds 2 clients, 4 documents and 3 payments.`,
    );
    await see(
      dialog.getByText(/will be replaced with the data from the backup file/),
    ).toBeVisible();

    // Cancel drops the picked file.
    await dialog.getByRole('button', { name: 'Cancel' }).click();
    await see(page.getByRole('dialog')).toHaveCount(0);
    expect(await counts(other.repo)).toEqual(before);
  });

  it('keeps the data when the file changes between the question and the restore', async () => {
    await openBackupTab();
    const before = await counts(other.repo);
    const changing = join(dir, 'changing.json');
    const text = await readFile(savedPath, 'utf8');
    await writeFile(changing, text);
    await chooser().setInputFiles(changing);
    const dialog = page.getByRole('dialog', { name: 'Restore this backup?' });
    await see(dialog.getByRole('button', { name: 'Replace my data' })).toBeVisible();
    // The rows were checked and dropped: the restore reads the file again and finds it changed.
    await writeFile(changing, text.replace('"Bolt Works"', '"Bolt Works II"'));
    await dialog.getByRole('button', { name: 'Replace my data' }).click();
    await see(toast(FILE_CHANGED)).toBeVisible();
    await see(page.getByRole('dialog')).toHaveCount(0);
    expect(await counts(other.repo)).toEqual(before);
    expect((await other.repo.listClients()).map((c) => c.name)).toEqual(['Someone Else']);
  });

  it("replaces the second account's data with the backup, with new ids and every link intact", async () => {
    await openBackupTab();
    await chooser().setInputFiles(savedPath);
    await page
      .getByRole('dialog', { name: 'Restore this backup?' })
      .getByRole('button', { name: 'Replace my data' })
      .click();
    await see(toast('Restored 4 invoices, 2 clients, 3 payments')).toBeVisible();
    await see(page.getByRole('dialog')).toHaveCount(0);
    // Settings were reloaded: the sidebar shows the restored business name.
    await see(page.locator('.brand-name')).toHaveText('Café Ünal Studio');

    const restoredPath = join(dir, 'restored.json');
    await writeFile(restoredPath, JSON.stringify(await other.repo.exportData(), null, 1));
    const restored = readBackup(restoredPath);
    expect(restored.counts).toEqual(saved.counts);
    expect(restored.dangling).toBe(0);
    expect(restored.picture).toEqual(saved.picture);
    expect(restored.ids.filter((id) => saved.ids.includes(id))).toEqual([]);
    // The first account keeps its own rows.
    expect(await counts(owner.repo)).toEqual(saved.counts);

    // Lists read the restored data.
    await page.goto(`${server().origin}/#/clients`);
    // The list may take longer than a bare poll's second on a busy machine.
    await see(page.getByTestId('client-row')).toHaveCount(2);
    await expect
      .poll(() => page.getByTestId('client-row').locator('.cell-strong').allTextContents())
      .toEqual(['Bolt Works', 'Café Ünal']);
  });
});
