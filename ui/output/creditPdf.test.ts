// Credit notes, credited invoices and client statements as PDFs, judged by
// qpdf (structure) and pdftotext (what a reader sees).
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, describe, expect, it } from 'vitest';
import type { ClientStatement, StatementLine } from '../core/statement';
import { sampleDoc } from './fixtures';
import { buildInvoicePdf } from './invoicePdf';
import { statementFileName } from './pdfDocument';
import { buildStatementPdf } from './statementPdf';

const missing = ['qpdf', 'pdftotext'].filter(
  (tool) => spawnSync('sh', ['-c', `command -v ${tool}`]).status !== 0,
);
const dir = mkdtempSync(join(tmpdir(), 'tarvelo-credit-pdf-'));
afterAll(() => rmSync(dir, { recursive: true, force: true }));

let fileNo = 0;
/** Writes the bytes, insists that qpdf finds nothing wrong, and gives back the text by page. */
function judged(bytes: Uint8Array): string[] {
  fileNo += 1;
  const file = join(dir, `doc-${fileNo}.pdf`);
  writeFileSync(file, bytes);
  const check = spawnSync('qpdf', ['--check', file], { encoding: 'utf8' });
  expect(check.status, check.stdout + check.stderr).toBe(0);
  return execFileSync('pdftotext', ['-layout', file, '-'], { encoding: 'utf8' })
    .split('\f')
    .filter((p) => p.trim() !== '');
}

const squash = (text: string) => text.replace(/\s+/g, ' ');

const BUSINESS = {
  name: 'Northwind Studio',
  logo: '',
  address: '14 Harbour Road',
  email: 'billing@northwind.example',
  phone: '',
  website: 'northwind.example',
  tax_id: '',
  template: 'classic',
};
const CLIENT = {
  name: 'Acme Robotics',
  company: 'Acme Robotics Ltd',
  address: '221 Mall Road',
  email: 'ap@acme.example',
};

describe.skipIf(missing.length > 0)('credit documents checked by qpdf and pdftotext', () => {
  it('titles a credit note, names the credited invoice and shows positive credited figures without a balance', async () => {
    const doc = sampleDoc({
      doc_type: 'credit_note',
      number: 'CN-0003',
      due_date: '',
      issue_date: '2025-03-20',
      credited_invoice: {
        id: 'inv',
        number: 'INV-0007',
        issue_date: '2025-03-05',
        grand_total: 2000,
      },
    });
    const [page] = judged(await buildInvoicePdf(doc));
    const text = squash(page);
    expect(text).toContain('CREDIT NOTE');
    expect(text).toMatch(/Credit Note No\. CN-0003/);
    expect(text).toMatch(/Credits invoice INV-0007/);
    expect(text).toMatch(/Invoice date 05 Mar 2025/);
    expect(text).toMatch(/CREDITED TO .*CREDITED/);
    expect(text).toMatch(
      new RegExp(
        `Total Credited \\$${doc.grand_total.toLocaleString('en-US', { minimumFractionDigits: 2 })}`,
      ),
    );
    expect(text).not.toMatch(/Balance Due|Amount Paid|Refund|PAID|OVERDUE/i);
  });

  it.each([
    [
      'a partly credited invoice',
      { amount_paid: 0, credited: 40 },
      /Amount Paid \$0\.00 Credited \$40\.00 Balance Due \$([\d,]+\.\d\d)/,
    ],
    [
      'a paid invoice credited afterwards',
      { credited: 40 },
      /Credited \$40\.00 Refund Due \$40\.00/,
    ],
  ])('prints the credited line of %s', async (_what, fields, pattern) => {
    const base = sampleDoc();
    const paid = 'amount_paid' in fields ? fields.amount_paid : base.grand_total;
    const [page] = judged(await buildInvoicePdf(sampleDoc({ ...fields, amount_paid: paid })));
    expect(squash(page)).toMatch(pattern);
  });

  it('prints a statement: period, opening, every movement with its running balance, closing and open invoices, numbered pages', async () => {
    const lines: StatementLine[] = [];
    let balance = 600;
    // Enough movements to need a second page, so the repeated head and page numbers are seen.
    for (let i = 0; i < 45; i += 1) {
      const amount = i % 2 === 0 ? 125 : -100;
      balance += amount;
      lines.push({
        date: `2026-${String(1 + Math.floor(i / 6)).padStart(2, '0')}-${String(1 + (i % 6) * 4).padStart(2, '0')}`,
        kind: i % 2 === 0 ? 'Invoice' : 'Payment',
        number: `A-${i}`,
        detail: i % 2 === 0 ? 'Due 2026-12-31' : 'Bank Transfer',
        amount,
        balance,
      });
    }
    const statement: ClientStatement = {
      currency: 'USD',
      from: '2026-01-01',
      to: '2026-12-15',
      opening: 600,
      lines,
      closing: balance,
      open: [
        {
          number: 'A-44',
          issue_date: '2026-10-21',
          due_date: '2026-11-20',
          balance: 125,
          days_overdue: 25,
        },
      ],
    };
    const pages = judged(await buildStatementPdf(statement, BUSINESS, CLIENT, '2026-12-15'));
    expect(pages.length).toBe(2);
    const first = squash(pages[0]);
    const all = squash(pages.join(' '));
    expect(first).toContain('STATEMENT');
    expect(first).toMatch(/From 01 Jan 2026 .*To 15 Dec 2026 .*Currency USD/);
    expect(first).toMatch(/STATEMENT FOR .*CLOSING BALANCE .*\$1,275\.00/);
    expect(first).toMatch(/01 Jan 2026 Opening balance \$600\.00/);
    expect(first).toMatch(/Invoice A-0 Due 2026-12-31 \$125\.00 \$725\.00/);
    expect(first).toMatch(/Payment A-1 Bank Transfer -\$100\.00 \$625\.00/);
    expect(all).toMatch(/15 Dec 2026 Closing balance \$1,275\.00/);
    expect(all).toMatch(/OPEN INVOICES .*A-44 21 Oct 2026 20 Nov 2026 25 \$125\.00/);
    for (const [index, page] of pages.entries()) {
      expect(squash(page)).toMatch(new RegExp(`Statement · Page ${index + 1} of 2`));
      expect(squash(page)).toMatch(/DATE TYPE NUMBER DETAILS AMOUNT BALANCE/);
    }
  });

  it("composes the business's and the client's address from their parts when the typed one is empty", async () => {
    const statement: ClientStatement = {
      currency: 'EUR',
      from: '2026-01-01',
      to: '2026-12-15',
      opening: 0,
      lines: [],
      closing: 0,
      open: [],
    };
    const [page] = judged(
      await buildStatementPdf(
        statement,
        {
          ...BUSINESS,
          address: '',
          street: 'Am Markt 1',
          post_code: '10115',
          city: 'Berlin',
          country: 'DE',
        },
        {
          ...CLIENT,
          address: ' ',
          street: 'ul. Piotrkowska 12',
          post_code: '90-001',
          city: 'Łódź',
          country: 'PL',
        },
        '2026-12-15',
      ),
    );
    for (const shown of [
      'Am Markt 1',
      '10115 Berlin',
      'Germany',
      'ul. Piotrkowska 12',
      '90-001 Łódź',
      'Poland',
    ]) {
      expect(page, shown).toContain(shown);
    }
  });

  it.each([
    ['Acme Robotics', 'Statement-Acme-Robotics-2026-01-01-2026-12-15.pdf'],
    ['  Ünïcode & Co. / Ltd ', 'Statement-n-code-Co-Ltd-2026-01-01-2026-12-15.pdf'],
    ['***', 'Statement-2026-01-01-2026-12-15.pdf'],
  ])('names the statement of %j as %s', (name, expected) => {
    expect(statementFileName(name, '2026-01-01', '2026-12-15')).toBe(expected);
  });
});
