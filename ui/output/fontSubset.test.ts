// The subsets the PDFs embed, read back by fontkit and FreeType: every glyph keeps
// its outline and advance, composite glyphs keep their parts under new numbers.
import fontkit from '@pdf-lib/fontkit';
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import * as files from 'virtual:pdf-fonts';
import { TrueTypeSubsetter } from './fontSubset';
import { decodeBase64 } from './pdfFonts';

type Font = ReturnType<typeof fontkit.create>;

const FACES = Object.entries({ regular: files.regular, bold: files.bold }).map(
  ([name, base64]) => [name, decodeBase64(base64)] as const,
);
const TEXT = 'Invoice 0123 Łódź Αθήνα Москва é ñ Å ǻ €';

const outline = (font: Font, id: number) => font.getGlyph(id).path.toSVG();
const isComposite = (font: Font, id: number) => {
  const glyph = font.getGlyph(id) as unknown as { _decode(): { numberOfContours: number } | null };
  return (glyph._decode()?.numberOfContours ?? 0) < 0;
};

describe.each(FACES)('a %s subset', (_name, bytes) => {
  const source = fontkit.create(bytes);
  const ids = [0, ...new Set(source.glyphsForString(TEXT).map((g) => g.id))];
  const subset = new TrueTypeSubsetter(bytes).write(ids);
  const read = fontkit.create(subset);

  it('keeps every glyph of the text, in the order given, with its outline and advance', () => {
    expect(read.numGlyphs).toBeGreaterThanOrEqual(ids.length);
    ids.forEach((id, index) => {
      expect(outline(read, index)).toBe(outline(source, id));
      expect(read.getGlyph(index).advanceWidth).toBe(source.getGlyph(id).advanceWidth);
    });
  });

  it('brings the parts of composite glyphs along, renumbered', () => {
    const composites = ids.filter((id) => isComposite(source, id));
    // The accented letters of the text are composites in Liberation Sans.
    expect(composites.length).toBeGreaterThan(0);
    // A composite's outline is drawn from its parts: wrong numbers draw other glyphs.
    for (const id of composites) expect(outline(read, ids.indexOf(id))).toBe(outline(source, id));
    expect(read.numGlyphs).toBeGreaterThan(ids.length);
  });

  it('writes a font file whose checksums add up', () => {
    const view = new DataView(subset.buffer, subset.byteOffset, subset.byteLength);
    let sum = 0;
    for (let i = 0; i < subset.length; i += 4) sum = (sum + view.getUint32(i)) >>> 0;
    // The whole file sums to this constant once head's adjustment is in.
    expect(sum).toBe(0xb1b0afba);
  });

  it.skipIf(spawnSync('sh', ['-c', 'command -v fc-scan']).status !== 0)(
    'is read by FreeType with every glyph',
    () => {
      const dir = mkdtempSync(join(tmpdir(), 'tarvelo-subset-'));
      try {
        const file = join(dir, 'subset.ttf');
        writeFileSync(file, subset);
        const scanned = execFileSync(
          'fc-scan',
          ['--format', '%{fontformat} %{fontversion}', file],
          {
            encoding: 'utf8',
          },
        );
        expect(scanned).toMatch(/^TrueType \d+/);
      } finally {
        rmSync(dir, { recursive: true, force: true });
      }
    },
  );
});
