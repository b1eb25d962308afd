// The embedded fonts, judged by poppler: the same words in the same places as the
// standard fonts put them, every letter of Latin, Greek and Cyrillic names, small
// files, and one parse of each font however many documents are made.
import fontkit from '@pdf-lib/fontkit';
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, describe, expect, it, vi } from 'vitest';
import type { InvoiceDoc } from '../core/types';
import { manyItems, sampleDoc } from './fixtures';
import { buildInvoicePdf } from './invoicePdf';
import type { PdfFontKind, PdfOptions } from './pdfDocument';
import { pdfWords } from '../test/pdfWords';

const missing = ['pdftotext', 'pdffonts'].filter(
  (tool) => spawnSync('sh', ['-c', `command -v ${tool}`]).status !== 0,
);
const dir = mkdtempSync(join(tmpdir(), 'tarvelo-pdf-fonts-'));
afterAll(() => rmSync(dir, { recursive: true, force: true }));

let fileNo = 0;
async function render(
  doc: InvoiceDoc,
  fonts: PdfFontKind,
  options: PdfOptions = {},
): Promise<string> {
  fileNo += 1;
  const file = join(dir, `doc-${fileNo}-${fonts}.pdf`);
  writeFileSync(file, await buildInvoicePdf(doc, { ...options, fonts }));
  return file;
}

// Poppler hangs a word's box from the font's ascent and descent, which differ between
// the fonts: Helvetica's built-in 718/-207 per 1000, Liberation Sans' 1854/-434 per
// 2048. The baseline sits that descent's share of the box height above its bottom.
const DESCENT_SHARE: Record<PdfFontKind, number> = {
  standard: 207 / (718 + 207),
  embedded: 434 / (1854 + 434),
};

interface PlacedWord {
  text: string;
  page: number;
  left: number;
  baseline: number;
}

function placedWords(file: string, fonts: PdfFontKind): PlacedWord[] {
  return pdfWords(file).map((word) => ({
    text: word.text,
    page: word.page,
    left: word.xMin,
    baseline: word.yMax - DESCENT_SHARE[fonts] * (word.yMax - word.yMin),
  }));
}

function pdfText(file: string): string {
  return execFileSync('pdftotext', ['-layout', file, '-'], { encoding: 'utf8' });
}

/** Every sign where Liberation Sans' own width differs from Helvetica's, mid-line. */
const ODD_WIDTHS = 'Rate ± 2 · 3 ÷ 4 µm ¯ end';

describe.skipIf(missing.length > 0)('embedded fonts', () => {
  it.each<[string, InvoiceDoc, PdfOptions]>([
    ['classic, paid in part', sampleDoc({ amount_paid: 500 }), {}],
    [
      'modern quotation',
      sampleDoc({ template: 'modern', doc_type: 'quotation', number: 'QT-0003' }),
      {},
    ],
    [
      'minimal, Windows-1252 signs and wrapped text',
      sampleDoc(
        {
          template: 'minimal',
          client_name: `Zoë Ÿves ${ODD_WIDTHS}`,
          notes: `€ „quoted“ — ${ODD_WIDTHS} `.repeat(12),
        },
        [
          {
            name: `Œuvre ${ODD_WIDTHS}`,
            description: 'Wrap '.repeat(40),
            quantity: 1,
            unit_price: 10,
          },
        ],
      ),
      { showGuestPostFields: true },
    ],
    ['three pages', sampleDoc({}, manyItems(30)), {}],
  ])(
    'lays out Windows-1252 text exactly as the standard fonts did: %s',
    async (_label, doc, options) => {
      const before = placedWords(await render(doc, 'standard', options), 'standard');
      const after = placedWords(await render(doc, 'embedded', options), 'embedded');
      // Poppler's reading order follows the boxes, which differ, so pair each word with
      // the nearest unpaired one of the same text on the same page.
      const unpaired = [...after];
      const moves = before.map((w) => {
        const candidates = unpaired.filter((a) => a.page === w.page && a.text === w.text);
        const distance = (a: PlacedWord) =>
          Math.max(Math.abs(a.left - w.left), Math.abs(a.baseline - w.baseline));
        const nearest = candidates.sort((a, b) => distance(a) - distance(b))[0];
        if (nearest) unpaired.splice(unpaired.indexOf(nearest), 1);
        // A word with no counterpart counts as moved infinitely far.
        return {
          word: w.text,
          page: w.page,
          moved: nearest ? Number(distance(nearest).toFixed(2)) : Infinity,
        };
      });
      expect(unpaired.map((w) => w.text)).toEqual([]);
      expect(moves.filter((m) => m.moved > 0.5)).toEqual([]);
    },
  );

  it('draws Latin, Greek and Cyrillic and replaces scripts the font lacks', async () => {
    const doc = sampleDoc(
      {
        client_name: 'Łódź Αθήνα Москва İstanbul',
        client_address: 'ul. Piotrkowska 104\nΟδός Ερμού 12\nул. Арбат, 7',
        currency: 'EUR',
      },
      [
        { name: 'Ελληνικά και кириллица: ŞşĞğıİ ČŘŽ ő ű', quantity: 1, unit_price: 100 },
        // Chinese, Devanagari, an emoji; Hebrew and Arabic would print backwards unshaped.
        { name: 'CJK 北京市 hi नमस्ते x 😀 he שלום ar مرحبا', quantity: 1, unit_price: 1 },
      ],
    );
    const file = await render(doc, 'embedded');
    const text = pdfText(file);
    for (const shown of [
      'Łódź Αθήνα Москва İstanbul',
      'Οδός Ερμού 12',
      'ул. Арбат, 7',
      'Ελληνικά και кириллица: ŞşĞğıİ ČŘŽ ő ű',
    ]) {
      expect(text).toContain(shown);
    }
    expect(text).toContain('CJK ??? hi ?????? x ? he ???? ar ?????');
    const fonts = execFileSync('pdffonts', [file], { encoding: 'utf8' })
      .split('\n')
      .slice(2)
      .filter((l) => l.trim() !== '');
    expect(fonts).toHaveLength(2);
    // Both subsets embedded (emb), with a map back to Unicode (uni) so the text can be copied.
    for (const line of fonts)
      expect(line).toMatch(
        /LiberationSans(-Bold)?-\d+\s+CID TrueType\s+Identity-H\s+yes\s+no\s+yes/,
      );
  });

  it('keeps a one-page invoice without a logo under 100 KB', async () => {
    const bytes = await buildInvoicePdf(sampleDoc({ client_name: 'Łódź Αθήνα Москва' }));
    expect(bytes.length).toBeLessThan(100 * 1024);
  });

  it('parses each font once, not once per document', async () => {
    await buildInvoicePdf(sampleDoc());
    const create = vi.spyOn(fontkit, 'create');
    try {
      for (const name of ['Αθήνα', 'Москва', 'Łódź'])
        await buildInvoicePdf(sampleDoc({ client_name: name }));
      expect(create).not.toHaveBeenCalled();
    } finally {
      create.mockRestore();
    }
  });
});
