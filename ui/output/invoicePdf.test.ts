// The PDFs are judged by tools that share no code with the writer: qpdf for the
// file structure, poppler (pdfinfo, pdftotext, pdfimages, pdftoppm) for what a
// reader sees. Preview PNGs of each template land in <tmp>/tarvelo-pdf-preview.
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { PDFDocument, StandardFonts } from 'pdf-lib';
import { afterAll, describe, expect, it } from 'vitest';
import { MAKER_URL } from '../buildSettings';
import type { InvoiceDoc } from '../core/types';
import { SMALL_JPEG, manyItems, sampleDoc } from './fixtures';
import { buildInvoicePdf, wrapText, type PdfOptions } from './invoicePdf';
import { pngDataUrl, sampleLogo } from '../test/pngFixture';
import { pdfWords, type PdfWord } from '../test/pdfWords';

const TOOLS = ['qpdf', 'pdfinfo', 'pdftotext', 'pdfimages', 'pdftoppm'];
const missing = TOOLS.filter((tool) => spawnSync('sh', ['-c', `command -v ${tool}`]).status !== 0);
if (missing.length > 0) {
  console.warn(
    `PDF checks skipped: ${missing.join(', ')} not installed (Debian packages qpdf and poppler-utils).`,
  );
}

const dir = mkdtempSync(join(tmpdir(), 'tarvelo-pdf-'));
afterAll(() => rmSync(dir, { recursive: true, force: true }));

let fileNo = 0;
async function render(doc: InvoiceDoc, options: PdfOptions = {}): Promise<string> {
  fileNo += 1;
  const file = join(dir, `doc-${fileNo}.pdf`);
  writeFileSync(file, await buildInvoicePdf(doc, options));
  return file;
}

function pdfText(file: string, page?: number): string {
  const range = page === undefined ? [] : ['-f', String(page), '-l', String(page)];
  return execFileSync('pdftotext', ['-layout', ...range, file, '-'], { encoding: 'utf8' });
}

function pdfInfo(file: string): Record<string, string> {
  const out = execFileSync('pdfinfo', [file], { encoding: 'utf8' });
  return Object.fromEntries(
    out
      .split('\n')
      .map((line) => [line.slice(0, line.indexOf(':')), line.slice(line.indexOf(':') + 1).trim()]),
  );
}

/** Filled paths ("f" operators) across the page contents, read from qpdf's uncompressed form. */
function fillCount(file: string): number {
  const qdf = execFileSync('qpdf', ['--qdf', '--object-streams=disable', file, '-'], {
    encoding: 'latin1',
    maxBuffer: 256 * 1024 * 1024, // the logo's pixels come out uncompressed too
  });
  return qdf.split('\n').filter((line) => line === 'f').length;
}

interface ImageEntry {
  width: number;
  height: number;
  enc: string;
  xppi: number;
}

function images(file: string): ImageEntry[] {
  const out = execFileSync('pdfimages', ['-list', file], { encoding: 'utf8' });
  return out
    .split('\n')
    .slice(2)
    .map((line) => line.trim().split(/\s+/))
    .filter((cols) => cols[2] === 'image')
    .map((cols) => ({
      width: Number(cols[3]),
      height: Number(cols[4]),
      enc: cols[8],
      xppi: Number(cols[12]),
    }));
}

/**
 * The first inked point (top-down, in points) of the vertical line at `x`
 * between `from` and `to` on page 1, read from a 288-dpi greyscale rendering.
 */
function firstInk(file: string, x: number, from: number, to: number): number | null {
  const scale = 4;
  const args = [
    '-r',
    '288',
    '-gray',
    '-f',
    '1',
    '-l',
    '1',
    '-x',
    String(Math.round(x * scale)),
    '-y',
    '0',
    '-W',
    '1',
    '-H',
    String(Math.round(to * scale)),
    file,
  ];
  const pgm = execFileSync('pdftoppm', args);
  const offset = pgm.indexOf(0x0a, pgm.indexOf(0x0a, pgm.indexOf(0x0a) + 1) + 1) + 1;
  for (let row = Math.round(from * scale); row < Math.round(to * scale); row += 1) {
    if (pgm[offset + row] < 250) return row / scale;
  }
  return null;
}

/** RGB of one pixel of a page rendered at 20 dpi (PPM is simple enough to read by hand). */
function pixel(file: string, page: number, x: number, y: number): number[] {
  const ppm = execFileSync('pdftoppm', ['-r', '20', '-f', String(page), '-l', String(page), file]);
  const header = ppm.subarray(0, 20).toString('latin1').split(/\s+/);
  const width = Number(header[1]);
  const offset = ppm.indexOf(0x0a, ppm.indexOf(0x0a, ppm.indexOf(0x0a) + 1) + 1) + 1;
  const at = offset + (y * width + x) * 3;
  return [ppm[at], ppm[at + 1], ppm[at + 2]];
}

const makerHost = new URL(MAKER_URL).host;

describe.skipIf(missing.length > 0)('invoice PDF checked by qpdf and poppler', () => {
  describe.each<[string, number]>([
    // Head fill, status badge, grand-total fill.
    ['classic', 3],
    // Top bar, badge, grand-total fill; the head is a rule.
    ['modern', 3],
    // Nothing but the badge.
    ['minimal', 1],
    // Unknown names print as classic.
    ['sepia', 3],
  ])('template %s', (template, fills) => {
    const doc = sampleDoc({ template, biz_logo: sampleLogo(), amount_paid: 500 });
    let file = '';

    it('is a valid A4 file with its information entries', async () => {
      file = await render(doc);
      const check = spawnSync('qpdf', ['--check', file], { encoding: 'utf8' });
      expect(check.status, check.stdout + check.stderr).toBe(0);
      expect(check.stdout).toContain('No syntax or stream encoding errors found');
      const info = pdfInfo(file);
      expect(info['Page size']).toBe('595.28 x 841.89 pts (A4)');
      expect(info.Pages).toBe('1');
      expect(info.Title).toBe('Invoice INV-0007');
      expect(info.Author).toBe('Northwind Studio');
      expect(info.Creator).toBe(`Tarvelo Invoice Generator (${makerHost})`);
    });

    it(`draws ${fills} filled shapes`, () => {
      expect(fillCount(file)).toBe(fills);
    });

    it('renders to a preview PNG', () => {
      const previewDir = join(tmpdir(), 'tarvelo-pdf-preview');
      mkdirSync(previewDir, { recursive: true });
      const prefix = join(previewDir, template);
      execFileSync('pdftoppm', ['-png', '-r', '60', '-f', '1', '-l', '1', file, prefix]);
      const png = readFileSync(`${prefix}-1.png`);
      // A4 at 60 dpi (496.07 x 701.58 px, rounded either way), read from the PNG header.
      expect(Math.abs(png.readUInt32BE(16) - (595.28 / 72) * 60)).toBeLessThan(1);
      expect(Math.abs(png.readUInt32BE(20) - (841.89 / 72) * 60)).toBeLessThan(1);
    });
  });

  it('shows every label and the amounts of the items and totals', async () => {
    const text = pdfText(await render(sampleDoc({ amount_paid: 500, due_date: '2099-04-04' })));
    for (const label of [
      'INVOICE',
      'Invoice No.',
      'INV-0007',
      'Date',
      '05 Mar 2025',
      'Due date',
      '04 Apr 2099',
      'PARTIALLY PAID',
      'BILL TO',
      'BALANCE DUE',
      'Acme Trading (Pvt) Ltd',
      'Lahore',
      'accounts@acme.example',
      'Northwind Studio',
      'Karachi 75500',
      'Tax ID: NTN-4412093',
      'ITEM',
      'QTY',
      'PRICE',
      'DISCOUNT',
      'TAX',
      'AMOUNT',
      'Website redesign',
      'Landing page',
      'PAYMENT TERMS',
      'NOTES',
      'Meezan Bank',
      'Thank you for your business!',
    ]) {
      expect(text, label).toContain(label);
    }
    for (const row of [
      /1\s+\$1,850\.00\s+10%\s+17%\s+\$1,665\.00/,
      /12\s+\$19\.99\s+-\s+17%\s+\$239\.88/,
      /2\.5\s+\$120\.00\s+\$50\.00\s+-\s+\$250\.00/,
      /Subtotal\s+\$2,389\.88/,
      /Discount\s+-\$235\.00/,
      /Sales Tax\s+\$323\.83/,
      /Grand Total\s+\$2,478\.71/,
      /Amount Paid\s+\$500\.00/,
      /Balance Due\s+\$1,978\.71/,
      /Northwind Studio\s+·\s+northwind\.example\s+INV-0007\s+·\s+Page 1 of 1/,
    ]) {
      expect(text).toMatch(row);
    }
  });

  it('leaves out the optional columns and rows when nothing uses them', async () => {
    const text = pdfText(
      await render(sampleDoc({}, [{ name: 'Flat fee', quantity: 1, unit_price: 99 }])),
    );
    expect(text).toMatch(/#\s+ITEM\s+QTY\s+PRICE\s+AMOUNT/);
    expect(text).not.toMatch(/DISCOUNT|Sales Tax|Discount/);
    expect(text).toMatch(/Subtotal\s+\$99\.00/);
  });

  it('prints rupee amounts as "INR " and replaces what the fonts cannot show', async () => {
    const doc = sampleDoc(
      { currency: 'INR', client_name: 'Иван Петров', client_address: '北京市' },
      [{ name: 'Fee ₹500 upfront', description: 'Дизайн 😀', quantity: 1, unit_price: 1850 }],
    );
    const text = pdfText(await render(doc));
    expect(text).toContain('INR 1,850.00');
    expect(text).not.toContain('₹');
    expect(text).toContain('Fee Rs500 upfront');
    expect(text).toContain('Иван Петров');
    expect(text).toContain('???');
    expect(text).toContain('Дизайн ?');
  });

  it('prints a quotation without payment figures', async () => {
    const file = await render(sampleDoc({ doc_type: 'quotation', number: 'QT-0003' }));
    const text = pdfText(file);
    for (const label of [
      'QUOTATION',
      'Quotation No.',
      'Valid until',
      'PREPARED FOR',
      'TOTAL',
      'TERMS',
    ]) {
      expect(text, label).toContain(label);
    }
    expect(text).toMatch(/Total\s+\$2,478\.71/);
    for (const absent of [
      'BALANCE DUE',
      'Balance Due',
      'Amount Paid',
      'BILL TO',
      'PAYMENT TERMS',
      'Grand Total',
      'UNPAID',
      'INVOICE',
    ]) {
      expect(text, absent).not.toContain(absent);
    }
    expect(pdfInfo(file).Title).toBe('Quotation QT-0003');
    expect(fillCount(file)).toBe(2); // head and grand total, no badge
  });

  it('clamps the headline of an overpaid invoice but shows the negative balance below', async () => {
    const doc = sampleDoc({ amount_paid: 150 }, [
      { name: 'Retainer', quantity: 1, unit_price: 100 },
    ]);
    const lines = pdfText(await render(doc)).split('\n');
    const head = lines.findIndex((line) => line.includes('BALANCE DUE'));
    const headline = lines.slice(head + 1, head + 4).join('\n');
    expect(headline).toMatch(/\$0\.00/);
    expect(headline).not.toContain('50.00');
    expect(lines.join('\n')).toMatch(/Balance Due\s+-\$50\.00/);
    expect(lines.join('\n')).toContain('PAID');
  });

  it('continues a long table on the next page under a repeated head and the top bar', async () => {
    const file = await render(sampleDoc({ template: 'modern', number: 'INV-0100' }, manyItems(20)));
    expect(pdfInfo(file).Pages).toBe('2');
    expect(pdfText(file, 1)).toMatch(/INV-0100\s+·\s+Page 1 of 2/);
    const second = pdfText(file, 2);
    expect(second).toMatch(/INV-0100\s+·\s+Page 2 of 2/);
    expect(second.split('\n').find((line) => line.trim() !== '')).toMatch(
      /#\s+ITEM\s+QTY\s+PRICE\s+TAX\s+AMOUNT/,
    );
    // The 8-point bar in the template's blue along the top edge of page 2.
    expect(pixel(file, 2, 80, 1)).toEqual([47, 79, 224]);
  });

  it('moves the totals whole to a new page without a table head', async () => {
    const items = Array.from({ length: 13 }, (_, i) => ({
      name: `Task ${i + 1}`,
      quantity: 1,
      unit_price: 10,
    }));
    const file = await render(sampleDoc({}, items));
    expect(pdfInfo(file).Pages).toBe('2');
    expect(pdfText(file, 1)).toContain('Task 13');
    expect(pdfText(file, 1)).not.toContain('Subtotal');
    const second = pdfText(file, 2);
    expect(second).toMatch(/Subtotal\s+\$130\.00/);
    expect(second).toMatch(/Balance Due\s+\$130\.00/);
    expect(second).not.toContain('ITEM');
    expect(pixel(file, 2, 80, 1)).toEqual([255, 255, 255]); // classic has no top bar
  });

  it('flows a notes block longer than a page over further pages', async () => {
    const notes = Array.from({ length: 90 }, (_, i) => `Note line ${i + 1}`).join('\n');
    const file = await render(sampleDoc({ notes }));
    const text = pdfText(file);
    expect(text).toContain('Note line 1\n');
    expect(text).toContain('Note line 90');
    const pages = Number(pdfInfo(file).Pages);
    expect(pages).toBeGreaterThan(1);
    expect(pdfText(file, pages)).toContain(`Page ${pages} of ${pages}`);
  });

  it('splits an item taller than a page over pages, each under the table head', async () => {
    const description = Array.from({ length: 80 }, (_, i) => `Step ${i + 1} of the migration`).join(
      '\n',
    );
    const file = await render(
      sampleDoc({}, [{ name: 'Migration', description, quantity: 1, unit_price: 900 }]),
    );
    const pages = Number(pdfInfo(file).Pages);
    expect(pages).toBeGreaterThan(1);
    const text = pdfText(file);
    for (const n of [1, 40, 80]) expect(text).toContain(`Step ${n} of the migration`);
    // It starts right under the head on page 1 instead of leaving that page's table empty.
    expect(pdfText(file, 1)).toMatch(/Migration[\s\S]*Step 1 of the migration/);
    expect(
      pdfText(file, 2)
        .split('\n')
        .find((line) => line.trim() !== ''),
    ).toMatch(/#\s+ITEM/);
    // The lowest text line of page 1 stays above the footer rule (y 40 from the bottom).
    const lowest = Math.max(
      ...pdfWords(file)
        .filter((w) => w.page === 1 && w.text === 'Step')
        .map((w) => w.yMin),
    );
    expect(841.89 - lowest).toBeGreaterThan(40 + 12);
  });

  it('shows the guest-post lines only when asked and only the filled ones', async () => {
    const doc = sampleDoc({}, [
      {
        name: 'Guest post',
        quantity: 1,
        unit_price: 80,
        target_url: 'https://shop.example/tools',
        anchor_text: 'best tools',
        live_link: '',
      },
    ]);
    const shown = pdfText(await render(doc, { showGuestPostFields: true }));
    expect(shown).toContain('Target URL: https://shop.example/tools');
    expect(shown).toContain('Anchor: best tools');
    expect(shown).not.toContain('Live link:');
    const hidden = pdfText(await render(doc, { showGuestPostFields: false }));
    expect(hidden).not.toContain('Target URL');
    expect(hidden).not.toContain('best tools');
  });

  it('cuts a 60-character item name over several lines at the column width', async () => {
    const word = 'Supercalifragilisticexpialidocious'.padEnd(60, 'XYZ');
    const text = pdfText(await render(sampleDoc({}, [{ name: word, quantity: 1, unit_price: 5 }])));
    const pdf = await PDFDocument.create();
    const pieces = wrapText(
      word,
      await pdf.embedFont(StandardFonts.HelveticaBold),
      9.5,
      287.28 - 12,
    );
    expect(pieces.length).toBeGreaterThan(1);
    expect(text).not.toContain(word);
    for (const piece of pieces) expect(text).toContain(piece);
  });

  it('takes the e-mail for the footer when there is no website, and the app name as author', async () => {
    const file = await render(sampleDoc({ biz_website: '', biz_name: '' }));
    expect(pdfText(file)).toMatch(/billing@northwind\.example\s+INV-0007\s+·\s+Page 1 of 1/);
    expect(pdfInfo(file).Author).toBe('Tarvelo Invoice Generator');
  });

  it('aligns right-hand texts on the right edge and centres the closing line', async () => {
    const found = pdfWords(
      await render(sampleDoc({}, [{ name: 'Flat fee', quantity: 1, unit_price: 99 }])),
    );
    const word = (text: string) => found.find((w) => w.text === text) as PdfWord;
    // Widths are measured with kerning but drawn without, so allow a point or so.
    expect(word('INVOICE').xMax).toBeCloseTo(549.28, -0.5);
    expect(word('AMOUNT').xMax).toBeCloseTo(549.28 - 6, -0.5);
    expect(found.filter((w) => w.text === '$99.00').map((w) => w.xMax)).toContainEqual(
      expect.closeTo(549.28 - 6, 0),
    );
    expect(word('Thank').xMin).toBeGreaterThan(46);
    const centre = (word('Thank').xMin + word('business!').xMax) / 2;
    expect(centre).toBeCloseTo(46 + 503.28 / 2, -0.5);
    expect(word('#').xMin).toBeCloseTo(46 + 6, 1);
  });

  describe('logo', () => {
    it.each<[string, string, number]>([
      ['a 1200×300 logo is 37.5 points high', sampleLogo(1200, 300), 37.5 + 12],
      ['a 100×100 logo is 52 points high', pngDataUrl(100, 100, () => [200, 30, 30, 255]), 52 + 12],
    ])('%s and pushes the business name down by its height and 12', async (_label, logo, shift) => {
      const nameTop = async (doc: InvoiceDoc) =>
        (pdfWords(await render(doc)).find((w) => w.text === 'Northwind') as PdfWord).yMin;
      expect(
        (await nameTop(sampleDoc({ biz_logo: logo }))) - (await nameTop(sampleDoc())),
      ).toBeCloseTo(shift, 2);
    });

    it.each<[string, string, Partial<ImageEntry>]>([
      // 1200×300 is drawn 150 pt wide: 1200 px / (150/72 in) = 576 ppi.
      [
        'a wide PNG is scaled to 150 points',
        sampleLogo(1200, 300),
        { width: 1200, height: 300, xppi: 576 },
      ],
      // 100×100 is drawn 52 pt: 100 / (52/72) = 138.5 ppi.
      [
        'a square PNG is scaled to 52 points',
        pngDataUrl(100, 100, () => [200, 30, 30, 255]),
        { width: 100, height: 100, xppi: 138 },
      ],
      // Small images are never enlarged: 40 px at 40 pt is 72 ppi.
      ['a small JPEG keeps its size', SMALL_JPEG, { width: 40, height: 20, enc: 'jpeg', xppi: 72 }],
      [
        'the prefix is read without regard to case',
        sampleLogo(400, 100).replace('data:image/png;base64', 'DATA:IMAGE/PNG;BASE64'),
        { width: 400 },
      ],
    ])('%s', async (_label, logo, expected) => {
      const found = images(await render(sampleDoc({ biz_logo: logo })));
      expect(found).toHaveLength(1);
      expect(found[0]).toMatchObject(expected);
    });

    it.each<[string, string]>([
      ['a GIF', 'data:image/gif;base64,R0lGODlhAQABAAAAACw='],
      ['a link', 'https://example.com/logo.png'],
      ['broken Base64', 'data:image/png;base64,%%%not-base64%%%'],
      [
        'PNG label on other bytes',
        `data:image/png;base64,${Buffer.from('hello, not an image').toString('base64')}`,
      ],
      ['JPEG label on PNG bytes', sampleLogo(10, 10).replace('image/png', 'image/jpeg')],
    ])('%s is left out without an error', async (_label, logo) => {
      const file = await render(sampleDoc({ biz_logo: logo }));
      expect(images(file)).toEqual([]);
      expect(pdfText(file)).toContain('Northwind Studio');
    });
  });

  describe.each(['classic', 'modern', 'minimal'])('the %s look', (template) => {
    it('keeps the band or rule of the grand total clear of the row above it', async () => {
      const file = await render(sampleDoc({ template, amount_paid: 500 }));
      const found = pdfWords(file);
      const taxRow = found.find((w) => w.text === 'Sales') as PdfWord;
      const grand = found.find((w) => w.text === 'Grand') as PdfWord;
      // Between the labels and the figures nothing but the band or rule is drawn.
      const top = firstInk(file, 420, taxRow.yMax, grand.yMin);
      expect(top).not.toBeNull();
      expect((top as number) - taxRow.yMax).toBeGreaterThanOrEqual(4);
    });

    it('wraps a 150-character client and business name within their column', async () => {
      const name =
        'Quillfeather Brightwater Marblehead Consolidated Logistique Holdings Internationale '
          .repeat(2)
          .slice(0, 150)
          .trim();
      const file = await render(sampleDoc({ template, client_name: name, biz_name: name }));
      const found = pdfWords(file);
      const nameWords = name.split(' ');
      // Both names in full, every word inside the column (46 + 0.55 × 503.28).
      const inName = found.filter((w) => nameWords.includes(w.text) && w.yMin < 300);
      expect(inName.length).toBe(2 * nameWords.length);
      expect(Math.max(...inName.map((w) => w.xMax))).toBeLessThanOrEqual(46 + 0.55 * 503.28 + 0.5);
      // The footer shortens the name before the page number.
      const footer = found.filter((w) => w.yMin > 800);
      const pageNo = found.find((w) => w.text === 'INV-0007' && w.yMin > 800) as PdfWord;
      expect(
        footer.filter((w) => w !== pageNo && w.xMin < pageNo.xMin && w.xMax > pageNo.xMin - 8),
      ).toEqual([]);
      // Right-aligned words may stand out a point: widths are measured with kerning, drawn without.
      expect(Math.max(...found.map((w) => w.xMax))).toBeLessThanOrEqual(549.28 + 2);
      // The balance figure and its caption stand alone on their lines.
      const balance = found.find((w) => w.text === 'BALANCE') as PdfWord;
      const clash = inName.filter(
        (w) => Math.abs(w.yMin - balance.yMin) < 12 && w.xMax > balance.xMin - 6,
      );
      expect(clash).toEqual([]);
    });
  });

  describe('e-invoice details', () => {
    it('compose an empty address from its parts, and show the VAT ID, references and units', async () => {
      const doc = sampleDoc(
        {
          biz_address: '',
          biz_street: 'Am Markt 1',
          biz_post_code: '10115',
          biz_city: 'Berlin',
          biz_country: 'DE',
          client_address: '',
          client_street: 'Rue de la Loi 16',
          client_post_code: '1000',
          client_city: 'Bruxelles',
          client_country: 'BE',
          client_vat_id: 'BE0123456749',
          buyer_reference: '04011000-1234512345-06',
          order_reference: 'PO-77',
        },
        [
          { name: 'Design', quantity: 10, unit_price: 80, unit: 'hour' },
          { name: 'Hosting', quantity: 1, unit_price: 20, unit: 'month' },
          { name: 'Setup', quantity: 2, unit_price: 5 },
        ],
      );
      const text = pdfText(await render(doc));
      for (const shown of [
        'Am Markt 1',
        '10115 Berlin',
        'Germany',
        'Rue de la Loi 16',
        '1000 Bruxelles',
        'Belgium',
        'VAT ID: BE0123456749',
        'Buyer reference: 04011000-1234512345-06',
        'Order reference: PO-77',
      ]) {
        expect(text, shown).toContain(shown);
      }
      expect(text).toMatch(/Design\s+10 hours\s+\$80\.00/);
      expect(text).toMatch(/Hosting\s+1 month\s+\$20\.00/);
      expect(text).toMatch(/Setup\s+2\s+\$5\.00/);
      // A typed address wins over the parts.
      const typed = pdfText(await render({ ...doc, client_address: 'Typed Lane 5' }));
      expect(typed).toContain('Typed Lane 5');
      expect(typed).not.toContain('Rue de la Loi');
    });
  });
});
