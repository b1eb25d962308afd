// The PDF download from stored data: a real tarvelo-server and DataService supply
// the document as the program stores it; only the save dialog is stood in for.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import type { DataService } from '../core/dataService';
import { invoiceInput, item, newAccount, startMigratedServer } from '../test/dataCore';
import { serverBinary, type TestServer } from '../test/server';
import { downloadPdf } from './invoiceActions';

const mocks = vi.hoisted(() => ({ saveFile: vi.fn(), showToast: vi.fn() }));
vi.mock('../platform', () => ({ getPlatform: () => ({ kind: 'web', saveFile: mocks.saveFile }) }));
vi.mock('../shell/toast', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../shell/toast')>()),
  showToast: mocks.showToast,
}));

const haveServer = existsSync(serverBinary());
const havePdftotext = (() => {
  try {
    execFileSync('pdftotext', ['-v'], { stdio: 'ignore' });
    return true;
  } catch {
    return false;
  }
})();
if (!haveServer)
  console.warn(
    `PDF download test skipped: no server binary at ${serverBinary()} (set TARVELO_SERVER)`,
  );
if (!havePdftotext)
  console.warn('PDF download test skipped: pdftotext (poppler-utils) not installed');

describe.skipIf(!haveServer || !havePdftotext)('downloadPdf with a stored document', () => {
  let server: TestServer;
  let repo: DataService;
  const dir = mkdtempSync(join(tmpdir(), 'tarvelo-download-'));

  beforeAll(async () => {
    server = await startMigratedServer();
    repo = await newAccount(server.sql);
  });
  afterAll(async () => {
    await server?.stop();
    rmSync(dir, { recursive: true, force: true });
  });
  beforeEach(() => {
    mocks.saveFile.mockReset().mockImplementation(async (name: string) => name);
    mocks.showToast.mockReset();
  });

  it('renders the stored items, totals and payments', async () => {
    const saved = await repo.saveInvoice(
      invoiceInput({
        currency: 'INR',
        client_name: 'Иван Petrov',
        due_date: '2099-01-01',
        items: [
          item({
            name: 'Design ₹ work',
            quantity: 3,
            unit_price: 19.99,
            discount: 10,
            discount_type: 'percent',
            tax_rate: 17,
          }),
          item({ name: 'Hosting', quantity: 1, unit_price: 100 }),
        ],
      }),
    );
    await repo.addPayment(saved.id, { amount: 50, date: '2025-03-02', method: 'Cash' });

    await downloadPdf(repo, saved.id, false);

    expect(mocks.showToast.mock.calls).toEqual([[`PDF saved: ${saved.number}-Petrov.pdf`]]);
    const file = join(dir, 'stored.pdf');
    writeFileSync(file, mocks.saveFile.mock.calls[0][1] as Uint8Array);
    const text = execFileSync('pdftotext', ['-layout', file, '-'], { encoding: 'utf8' });
    // 3 × 19.99 = 59.97, less 10 % = 53.97, tax 17 % = 9.17; plus 100 = 163.14; paid 50.
    for (const row of [
      /3\s+INR 19\.99\s+10%\s+17%\s+INR 53\.97/,
      /Grand Total\s+INR 163\.14/,
      /Amount Paid\s+INR 50\.00/,
      /Balance Due\s+INR 113\.14/,
    ]) {
      expect(text).toMatch(row);
    }
    expect(text).toContain('PARTIALLY PAID');
    expect(text).toContain('Иван Petrov');
    expect(text).toContain('Design Rs work');
  });

  it.each<[string, () => Promise<DataService>, string]>([
    ['an unknown id', async () => repo, '-gone'],
    ['another account', () => newAccount(server.sql), ''],
  ])('says "Invoice not found." for %s', async (_label, owner, idSuffix) => {
    const saved = await repo.saveInvoice(invoiceInput());
    await downloadPdf(await owner(), saved.id + idSuffix, false);
    expect(mocks.saveFile).not.toHaveBeenCalled();
    expect(mocks.showToast.mock.calls).toEqual([['Invoice not found.', 'error']]);
  });
});
