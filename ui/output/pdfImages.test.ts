// The logo is prepared once and copied into each document: every copy must still be
// the whole image with its transparency mask, whichever logos came before it.
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { PngEmbedder } from 'pdf-lib';
import { afterAll, describe, expect, it, vi } from 'vitest';
import { sampleDoc } from './fixtures';
import { buildInvoicePdf } from './invoicePdf';
import { pngDataUrl } from '../test/pngFixture';

const missing = spawnSync('sh', ['-c', 'command -v pdfimages']).status !== 0;
const dir = mkdtempSync(join(tmpdir(), 'tarvelo-pdf-images-'));
afterAll(() => rmSync(dir, { recursive: true, force: true }));

/** "type width×height" of each image in the file, as poppler lists them. */
async function imagesOf(logo: string): Promise<string[]> {
  const file = join(dir, 'doc.pdf');
  writeFileSync(file, await buildInvoicePdf(sampleDoc({ biz_logo: logo })));
  const out = execFileSync('pdfimages', ['-list', file], { encoding: 'utf8' });
  return out
    .split('\n')
    .slice(2)
    .map((line) => line.trim().split(/\s+/))
    .filter((cols) => cols.length > 4)
    .map((cols) => `${cols[2]} ${cols[3]}×${cols[4]}`);
}

// Half-transparent, so each image carries a soft mask that must travel with it.
const logo = (width: number, height: number) =>
  pngDataUrl(width, height, (x) => [20, 40, x % 256, 128]);

describe.skipIf(missing)('logo images', () => {
  it('decodes a logo once and gives every document the whole image and its mask', async () => {
    const wide = logo(300, 60);
    const decode = vi.spyOn(PngEmbedder, 'for');
    try {
      for (let i = 0; i < 3; i += 1)
        expect(await imagesOf(wide)).toEqual(['image 300×60', 'smask 300×60']);
      expect(decode).toHaveBeenCalledTimes(1);
    } finally {
      decode.mockRestore();
    }
  });

  it('keeps each document to its own logo as logos alternate and age out', async () => {
    const logos = [logo(120, 30), logo(90, 90), logo(64, 16), logo(200, 50), logo(120, 30)];
    for (const one of [...logos, ...logos.reverse()]) {
      const [width, height] = sizeOf(one);
      expect(await imagesOf(one)).toEqual([`image ${width}×${height}`, `smask ${width}×${height}`]);
    }
  });
});

/** Width and height from the PNG header. */
function sizeOf(dataUrl: string): [number, number] {
  const bytes = Buffer.from(dataUrl.slice(dataUrl.indexOf(',') + 1), 'base64');
  return [bytes.readUInt32BE(16), bytes.readUInt32BE(20)];
}
