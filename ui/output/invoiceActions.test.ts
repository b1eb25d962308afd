import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { PDFDocument, PDFName } from 'pdf-lib';
import { afterAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { AppError } from '../core/errors';
import type { InvoiceDoc } from '../core/types';
import { einvoiceSampleDoc, sampleDoc } from './fixtures';
import { ublNamespace } from './einvoice/ubl';
import {
  downloadEInvoice,
  downloadPdf,
  emailLink,
  encodeLinkValue,
  lastPathSegment,
  sendEmail,
  sendWhatsApp,
  shareMessage,
  toCsv,
  whatsAppLink,
  type CsvCell,
} from './invoiceActions';

const mocks = vi.hoisted(() => ({
  saveFile: vi.fn(),
  openUrl: vi.fn(),
  showToast: vi.fn(),
}));

vi.mock('../platform', () => ({
  getPlatform: () => ({ kind: 'desktop', saveFile: mocks.saveFile, openUrl: mocks.openUrl }),
}));
vi.mock('../shell/toast', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../shell/toast')>()),
  showToast: mocks.showToast,
}));

const dir = mkdtempSync(join(tmpdir(), 'tarvelo-actions-'));
afterAll(() => rmSync(dir, { recursive: true, force: true }));

beforeEach(() => {
  mocks.saveFile.mockReset();
  mocks.openUrl.mockReset();
  mocks.showToast.mockReset();
});

const quotation = sampleDoc({
  doc_type: 'quotation',
  number: 'QT-0003',
  grand_total: 1234.5,
  amount_paid: 0,
  due_date: '2025-04-04',
});
const unpaid = sampleDoc({ number: 'INV-0007', grand_total: 1234.5, amount_paid: 0, due_date: '' });
const paid = sampleDoc({
  number: 'INV-0008',
  grand_total: 300,
  amount_paid: 300,
  due_date: '2025-03-12',
  currency: 'PKR',
});

describe('shareMessage', () => {
  it.each<[string, InvoiceDoc, string[]]>([
    [
      'quotation: the offer sentence only',
      quotation,
      [
        'Hello Acme Trading,',
        '',
        'Please find quotation QT-0003 for $1,234.50.',
        '',
        'The PDF is attached. Thank you!',
        'Northwind Studio',
      ],
    ],
    [
      'unpaid invoice without due date: no Paid and no Due date line',
      unpaid,
      [
        'Hello Acme Trading,',
        '',
        'This is a reminder for invoice INV-0007 dated 05 Mar 2025.',
        'Total: $1,234.50',
        'Balance due: $1,234.50',
        '',
        'The PDF is attached. Thank you!',
        'Northwind Studio',
      ],
    ],
    [
      'paid invoice still gets the reminder, with a zero balance',
      paid,
      [
        'Hello Acme Trading,',
        '',
        'This is a reminder for invoice INV-0008 dated 05 Mar 2025.',
        'Total: Rs 300.00',
        'Paid: Rs 300.00',
        'Balance due: Rs 0.00',
        'Due date: 12 Mar 2025',
        '',
        'The PDF is attached. Thank you!',
        'Northwind Studio',
      ],
    ],
    [
      'rupees use the screen symbol; an empty business name leaves an empty last line',
      sampleDoc({ currency: 'INR', grand_total: 10, amount_paid: 0, due_date: '', biz_name: '' }),
      [
        'Hello Acme Trading,',
        '',
        'This is a reminder for invoice INV-0007 dated 05 Mar 2025.',
        'Total: ₹10.00',
        'Balance due: ₹10.00',
        '',
        'The PDF is attached. Thank you!',
        '',
      ],
    ],
  ])('%s', (_label, doc, lines) => {
    const message = shareMessage(doc);
    expect(message).toBe(lines.join('\n'));
    expect(message).not.toMatch(/\r/);
  });
});

describe('link encoding', () => {
  it.each<[string, string]>([
    ['a b', 'a%20b'],
    ['line\nbreak', 'line%0Abreak'],
    ['me@acme.example', 'me%40acme.example'],
    ['Tom & Jerry', 'Tom%20%26%20Jerry'],
    ['1+1=2?', '1%2B1%3D2%3F'],
    ["-_.!~*'()", "-_.!~*'()"],
    ['José', 'Jos%C3%A9'],
    ['₹', '%E2%82%B9'],
    ['x\ud800', 'x%EF%BF%BD'],
  ])('%j -> %s', (value, expected) => {
    expect(encodeLinkValue(value)).toBe(expected);
  });

  it('builds the chat link from the digits of the phone and the whole message', () => {
    const link = new URL(whatsAppLink({ ...unpaid, client_phone: '+92 300 1234567' }));
    expect(link.protocol).toBe('https:');
    expect(link.pathname).toBe('/923001234567');
    expect(link.searchParams.get('text')).toBe(shareMessage(unpaid));
    expect(link.search).not.toContain('+');
    expect(link.search).toContain('%20');
    expect(link.search).toContain('%0A');
  });

  it.each<[string, string]>([
    ['(0300) 123-4567', '/03001234567'],
    ['no phone at all', '/'],
  ])('phone %j gives the chat path %s', (phone, path) => {
    expect(new URL(whatsAppLink({ ...unpaid, client_phone: phone })).pathname).toBe(path);
  });

  it('builds the mail link with %-encoded address, subject and body', () => {
    const doc = { ...quotation, client_email: 'ali+ops@acme.example', biz_name: 'Smith & Sons' };
    const link = emailLink(doc);
    const body = encodeLinkValue(shareMessage(doc));
    expect(link).toBe(
      `mailto:ali%2Bops%40acme.example?subject=Quotation%20QT-0003%20from%20Smith%20%26%20Sons&body=${body}`,
    );
    expect(link).not.toMatch(/\+/);
  });

  it('opens the links through the platform', async () => {
    mocks.openUrl.mockResolvedValue(undefined);
    await sendWhatsApp(unpaid);
    await sendEmail(unpaid);
    expect(mocks.openUrl.mock.calls).toEqual([[whatsAppLink(unpaid)], [emailLink(unpaid)]]);
    expect(mocks.showToast).not.toHaveBeenCalled();
  });

  it('reports a link the system refuses to open', async () => {
    mocks.openUrl.mockRejectedValue('Not allowed to open url x');
    await sendEmail(unpaid);
    expect(mocks.showToast).toHaveBeenCalledWith('Not allowed to open url x', 'error');
  });
});

describe('toCsv', () => {
  it.each<[string, CsvCell[][], string]>([
    [
      'two rows: one CR LF between, none at the end',
      [
        ['a', 'b'],
        ['c', 'd'],
      ],
      'a,b\r\nc,d',
    ],
    ['comma and quoted word', [['Acme, "the best" Ltd', 'x']], '"Acme, ""the best"" Ltd",x'],
    ['a quote alone', [['5" screen']], '"5"" screen"'],
    ['line feed', [['Mall Road\nLahore']], '"Mall Road\nLahore"'],
    ['only spaces stay bare', [['   ', ' a ']], '   , a '],
    ['a lone CR is quoted', [['a\rb']], '"a\rb"'],
    ['absent cells are empty', [[null, undefined, '', 'x']], ',,,x'],
    [
      'number forms',
      [[100, 99.5, 1234.56, 0.1 + 0.2, -5, -0, 0.07]],
      '100,99.5,1234.56,0.30000000000000004,-5,0,0.07',
    ],
    ['a number that is no number is empty', [[Number.NaN, Number.POSITIVE_INFINITY]], ','],
    ['no rows', [], ''],
  ])('%s', (_label, rows, expected) => {
    expect(toCsv(rows)).toBe(expected);
  });

  it("reads back cell for cell with Python's csv module", () => {
    const rows: CsvCell[][] = [
      ['Number', 'Client', 'Note', 'Total'],
      ['INV-0001', 'Acme, Inc.', 'said "thanks"\nsecond line', 1234.5],
      ['INV-0002', '  ', 'carriage\rreturn', 0.1],
      ['INV-0003', null, 'Иван ₹', 100],
    ];
    const file = join(dir, 'export.csv');
    writeFileSync(file, toCsv(rows), 'utf8');
    let parsed: string[][];
    try {
      const script =
        'import csv,json,sys; print(json.dumps(list(csv.reader(open(sys.argv[1], newline="", encoding="utf-8")))))';
      parsed = JSON.parse(execFileSync('python3', ['-c', script, file], { encoding: 'utf8' }));
    } catch (error) {
      if ((error as NodeJS.ErrnoException).code === 'ENOENT') {
        console.warn('python3 not found: CSV read-back check skipped');
        return;
      }
      throw error;
    }
    expect(parsed).toEqual(
      rows.map((row) => row.map((cell) => (cell == null ? '' : String(cell)))),
    );
  });
});

describe('downloadPdf', () => {
  const doc = sampleDoc({ number: 'INV-0007', client_name: 'Acme Trading' });
  const repo = (found: InvoiceDoc | null) => ({ getInvoice: vi.fn().mockResolvedValue(found) });

  it.each<[string, string]>([
    [
      'C:\\Users\\Ayesha\\Documents\\INV-0007-Acme-Trading.pdf',
      'PDF saved: INV-0007-Acme-Trading.pdf',
    ],
    ['/home/ayesha/My Files/final.pdf', 'PDF saved: final.pdf'],
    ['INV-0007-Acme-Trading.pdf', 'PDF saved: INV-0007-Acme-Trading.pdf'],
  ])('saves the rendered bytes and names the file of %s', async (path, toast) => {
    mocks.saveFile.mockResolvedValue(path);
    const source = repo(doc);
    await downloadPdf(source, 'doc-1', false);
    expect(source.getInvoice).toHaveBeenCalledWith('doc-1');
    expect(mocks.saveFile).toHaveBeenCalledTimes(1);
    const [name, bytes, filter] = mocks.saveFile.mock.calls[0];
    expect(name).toBe('INV-0007-Acme-Trading.pdf');
    expect(bytes).toBeInstanceOf(Uint8Array);
    expect(new TextDecoder().decode((bytes as Uint8Array).slice(0, 5))).toBe('%PDF-');
    expect(filter).toEqual({ name: 'PDF', extensions: ['pdf'] });
    expect(mocks.showToast.mock.calls).toEqual([[toast]]);
  });

  it.each<[boolean | number, boolean]>([
    [1, true],
    [true, true],
    [0, false],
    [false, false],
  ])('renders the guest-post lines for the flag %j: %s', async (flag, shown) => {
    mocks.saveFile.mockResolvedValue(null);
    const guestPost = sampleDoc({}, [
      { name: 'Guest post', unit_price: 80, target_url: 'https://shop.example/tools' },
    ]);
    await downloadPdf(repo(guestPost), 'doc-1', flag);
    const file = join(dir, `guest-${String(flag)}.pdf`);
    writeFileSync(file, mocks.saveFile.mock.calls[0][1] as Uint8Array);
    let text: string;
    try {
      text = execFileSync('pdftotext', [file, '-'], { encoding: 'utf8' });
    } catch (error) {
      if ((error as NodeJS.ErrnoException).code === 'ENOENT')
        return console.warn('pdftotext not found: check skipped');
      throw error;
    }
    expect(text.includes('Target URL: https://shop.example/tools')).toBe(shown);
  });

  it('shows nothing when the dialog is cancelled', async () => {
    mocks.saveFile.mockResolvedValue(null);
    await downloadPdf(repo(doc), 'doc-1', true);
    expect(mocks.saveFile).toHaveBeenCalledTimes(1);
    expect(mocks.showToast).not.toHaveBeenCalled();
  });

  it.each<[string, () => { getInvoice: ReturnType<typeof vi.fn> }, string]>([
    ['a missing document', () => repo(null), 'Invoice not found.'],
    [
      'a service failure',
      () => ({ getInvoice: vi.fn().mockRejectedValue(new AppError('Database is locked')) }),
      'Database is locked',
    ],
  ])('reports %s without opening the dialog', async (_label, makeRepo, message) => {
    await downloadPdf(makeRepo(), 'doc-1', false);
    expect(mocks.saveFile).not.toHaveBeenCalled();
    expect(mocks.showToast.mock.calls).toEqual([[message, 'error']]);
  });

  it('reports a failed write with the host text', async () => {
    mocks.saveFile.mockRejectedValue('forbidden path: /proc/x.pdf');
    await downloadPdf(repo(doc), 'doc-1', false);
    expect(mocks.showToast.mock.calls).toEqual([['forbidden path: /proc/x.pdf', 'error']]);
  });

  it.each<[string, string]>([
    ['a/b\\c.pdf', 'c.pdf'],
    ['C:\\x/y\\z.pdf', 'z.pdf'],
    ['plain.pdf', 'plain.pdf'],
  ])('lastPathSegment(%j) = %s', (path, expected) => {
    expect(lastPathSegment(path)).toBe(expected);
  });
});

describe('e-invoice downloads', () => {
  const repo = (found: InvoiceDoc) => ({ getInvoice: vi.fn().mockResolvedValue(found) });
  const complete = einvoiceSampleDoc({ number: 'INV-0009', client_name: 'Atelier' });
  const incomplete = einvoiceSampleDoc({ client_country: '' });

  it.each([
    ['the XML', () => downloadEInvoice(repo(incomplete), 'doc-1', 'cii')],
    ['the Factur-X PDF', () => downloadPdf(repo(incomplete), 'doc-1', false, true)],
  ])('list what is missing and save no file for %s', async (_label, download) => {
    expect(await download()).toEqual(["Add the client's country."]);
    expect(mocks.saveFile).not.toHaveBeenCalled();
  });

  it('saves the chosen syntax through the save dialog', async () => {
    mocks.saveFile.mockResolvedValue('/home/a/INV-0009-Atelier-ubl.xml');
    expect(await downloadEInvoice(repo(complete), 'doc-1', 'ubl')).toEqual([]);
    const [name, xml, filter] = mocks.saveFile.mock.calls[0];
    expect(name).toBe('INV-0009-Atelier-ubl.xml');
    expect(xml).toMatch(/^<\?xml/);
    expect(xml).toContain(`<Invoice xmlns="${ublNamespace('Invoice')}"`);
    expect(filter).toEqual({ name: 'XML', extensions: ['xml'] });
    expect(mocks.showToast.mock.calls).toEqual([['E-invoice saved: INV-0009-Atelier-ubl.xml']]);
  });

  it('embeds the e-invoice only when asked, and never in a quotation', async () => {
    mocks.saveFile.mockResolvedValue(null);
    const quote = { ...incomplete, doc_type: 'quotation' as const };
    for (const [doc, embed] of [
      [complete, true],
      [complete, false],
      [quote, true],
    ] as const) {
      expect(await downloadPdf(repo(doc), 'doc-1', false, embed)).toEqual([]);
    }
    const carries = await Promise.all(
      mocks.saveFile.mock.calls.map(async ([, bytes]) =>
        (await PDFDocument.load(bytes as Uint8Array)).catalog.has(PDFName.of('AF')),
      ),
    );
    expect(carries).toEqual([true, false, false]);
  });
});
