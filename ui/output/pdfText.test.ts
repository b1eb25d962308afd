import { PDFDocument, StandardFonts, type PDFFont } from 'pdf-lib';
import { beforeAll, describe, expect, it } from 'vitest';
import { pdfFileName } from './invoicePdf';
import { measureBeyondWinAnsi, sanitizePdfText, wrapText, type TextMeasure } from './pdfText';

const WIN1252_EXTRAS = '€‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜™š›œžŸ';

let helvetica: PDFFont;
let helveticaBold: PDFFont;
beforeAll(async () => {
  const pdf = await PDFDocument.create();
  helvetica = await pdf.embedFont(StandardFonts.Helvetica);
  helveticaBold = await pdf.embedFont(StandardFonts.HelveticaBold);
});

describe('sanitizePdfText', () => {
  it.each<[string, string | null | undefined, string]>([
    ['tab becomes a space', 'a\tb', 'a b'],
    ['printable ASCII stays', 'Invoice #7 (50% off) ~ {ok}', 'Invoice #7 (50% off) ~ {ok}'],
    ['Latin-1 letters and signs stay', 'José Ñandú £ © ÿ « »', 'José Ñandú £ © ÿ « »'],
    ['no-break space and middle dot stay', 'a\u00a0·\u00a0b', 'a\u00a0·\u00a0b'],
    ['the 27 Windows-1252 extras stay', WIN1252_EXTRAS, WIN1252_EXTRAS],
    ['Cyrillic: one ? per letter', 'Иван', '????'],
    ['Chinese', '设计费', '???'],
    ['an emoji is one ? (not one per UTF-16 half)', 'ok 😀!', 'ok ?!'],
    ['a lone surrogate', 'x\ud800y', 'x?y'],
    ['rupee sign becomes Rs', '₹1,500', 'Rs1,500'],
    ['line feed and carriage return', 'a\nb\rc', 'a?b?c'],
    ['C1 controls and DEL', '\u0080\u009f\u007f', '???'],
    ['characters beside the extras', '\u20ac\u20ad\u2122\u2123', '\u20ac?\u2122?'],
    ['absent text', undefined, ''],
    ['null text', null, ''],
  ])('%s', (_label, input, expected) => {
    expect(sanitizePdfText(input)).toBe(expected);
  });

  it('lets through only characters the standard fonts can encode', () => {
    // The writer throws on any character outside WinAnsi; walk every BMP code point.
    let text = '';
    for (let cp = 0; cp <= 0xffff; cp += 1)
      if (cp < 0xd800 || cp > 0xdfff) text += String.fromCharCode(cp);
    const clean = sanitizePdfText(text);
    expect(() => helvetica.encodeText(clean)).not.toThrow();
    expect(() => helveticaBold.widthOfTextAtSize(clean, 10)).not.toThrow();
    // 95 printable ASCII (the "?" among them) + 96 Latin-1 + 27 extras, nothing else.
    expect(new Set(clean).size).toBe(95 + 96 + 27);
  });
});

/** One unit of width per character, so expectations can be read off the strings. */
const monospace: TextMeasure = { widthOfTextAtSize: (text, size) => text.length * size };

describe('wrapText', () => {
  it.each<[string, string, number, string[]]>([
    ['fills lines greedily', 'one two three four', 7, ['one two', 'three', 'four']],
    ['a word that just fits joins', 'ab cd', 5, ['ab cd']],
    ['LF splits paragraphs', 'a\nb', 10, ['a', 'b']],
    ['CR LF splits paragraphs', 'a\r\nb', 10, ['a', 'b']],
    ['line separator splits paragraphs', 'a\u2028b', 10, ['a', 'b']],
    ['a lone CR is no break', 'a\rb', 10, ['a?b']],
    ['an empty paragraph gives an empty line', 'a\n\nb', 10, ['a', '', 'b']],
    ['blank-only paragraph gives one empty line', '   ', 10, ['']],
    ['empty text gives one empty line', '', 10, ['']],
    ['runs of spaces and no-break spaces collapse', ' a \u00a0\u00a0b  c ', 10, ['a b c']],
    ['tab is a blank', 'a\tb', 10, ['a b']],
    ['a long word is cut at the width', 'abcdefghij', 4, ['abcd', 'efgh', 'ij']],
    [
      'the cut word ends the line before it and its rest carries on',
      'xx abcdefghij y',
      4,
      ['xx', 'abcd', 'efgh', 'ij y'],
    ],
    ['a character wider than the width still advances', 'WWW', 0.5, ['W', 'W', 'W']],
    ['paragraphs are sanitised', 'Иван ₹5', 10, ['???? Rs5']],
  ])('%s', (_label, text, maxWidth, expected) => {
    expect(wrapText(text, monospace, 1, maxWidth)).toEqual(expected);
  });

  it('cuts a 60-character word into the longest pieces that fit the item column', () => {
    const word = 'Supercalifragilisticexpialidocious'.padEnd(60, 'XYZ');
    const width = 287.28 - 12; // the item text width without optional columns
    const lines = wrapText(word, helveticaBold, 9.5, width);
    expect(lines.length).toBeGreaterThan(1);
    expect(lines.join('')).toBe(word);
    lines.forEach((line, i) => {
      expect(helveticaBold.widthOfTextAtSize(line, 9.5)).toBeLessThanOrEqual(width);
      // Every piece but the last would overflow with one more character.
      if (i < lines.length - 1) {
        const longer = line + lines[i + 1][0];
        expect(helveticaBold.widthOfTextAtSize(longer, 9.5)).toBeGreaterThan(width);
      }
    });
  });

  it('measures with kerning, as the fonts do', () => {
    // "AV" kerns tighter than A and V measured apart; a width between the two
    // decides whether the pair fits on one line.
    const kerned = helvetica.widthOfTextAtSize('AV', 10);
    const apart = helvetica.widthOfTextAtSize('A', 10) + helvetica.widthOfTextAtSize('V', 10);
    expect(kerned).toBeLessThan(apart);
    expect(wrapText('AV', helvetica, 10, (kerned + apart) / 2)).toEqual(['AV']);
  });
});

describe('a font that draws more than Windows-1252', () => {
  // Draws Windows-1252 and Greek; everything else is replaced.
  const greek = (cp: number) => cp < 0x100 || (cp >= 0x370 && cp <= 0x3ff);

  it.each<[string, string, string]>([
    ['its extra letters stay', 'Αθήνα Zoë', 'Αθήνα Zoë'],
    ['letters it lacks become ?', 'Москва Αθήνα', '?????? Αθήνα'],
    ['a rupee sign it lacks is still Rs', '₹5', 'Rs5'],
    ['tab is still a space', 'Α\tΒ', 'Α Β'],
  ])('%s', (_label, input, expected) => {
    expect(sanitizePdfText(input, greek)).toBe(expected);
  });

  it("wraps with the font's own characters", () => {
    expect(wrapText('Αθήνα Москва', { ...monospace, canDraw: greek }, 1, 6)).toEqual([
      'Αθήνα',
      '??????',
    ]);
  });

  // Helvetica for Windows-1252 runs (kerning within a run included), 0.5 em for anything else.
  const measure = () => measureBeyondWinAnsi(helvetica, () => 0.5);
  it.each<[string, string, (w: (t: string) => number) => number]>([
    [
      'Windows-1252 text measures as Helvetica, kerning included',
      'AVATAR Zoë €5',
      (w) => w('AVATAR Zoë €5'),
    ],
    ['other letters add their own width', 'Αθ', () => 2 * 5],
    ['runs on both sides are measured apart', 'AV Ж AV', (w) => w('AV ') + 5 + w(' AV')],
    ['a character outside the BMP counts once', 'a😀b', (w) => w('a') + 5 + w('b')],
    ['empty text', '', () => 0],
  ])('%s', (_label, text, expected) => {
    const helveticaAt10 = (t: string) => helvetica.widthOfTextAtSize(t, 10);
    expect(measure()(text, 10)).toBeCloseTo(expected(helveticaAt10), 9);
  });
});

describe('pdfFileName', () => {
  it.each<[string, string, string]>([
    ['INV-0007', 'José & Co.', 'INV-0007-Jos-Co.pdf'],
    ['QT-0003', 'Acme, Inc.', 'QT-0003-Acme-Inc.pdf'],
    ['INV-0007', '&&& !!!', 'INV-0007.pdf'],
    ['INV-0007', '', 'INV-0007.pdf'],
    ['INV-0001', '--Bob  Smith--', 'INV-0001-Bob-Smith.pdf'],
    ['INV-0001', 'Иван Petrov', 'INV-0001-Petrov.pdf'],
    // Separators in a number would make the save dialog look for a folder.
    ['2025/07\\A', 'Acme', '2025-07-A-Acme.pdf'],
    // A long name keeps its first 60 characters or fewer, ending on a whole word.
    [
      'INV-0001',
      `${'Northwind Trading '.repeat(9)}`,
      `INV-0001-${'Northwind-Trading-'.repeat(3).slice(0, -1)}.pdf`,
    ],
    ['INV-0001', 'x'.repeat(150), `INV-0001-${'x'.repeat(60)}.pdf`],
    ['INV-0001', `${'a'.repeat(60)} b`, `INV-0001-${'a'.repeat(60)}.pdf`],
  ])('%s + %s -> %s', (number, client_name, expected) => {
    expect(pdfFileName({ number, client_name })).toBe(expected);
  });
});
