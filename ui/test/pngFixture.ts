// Builds PNG logos for tests and samples without any image library: raw RGBA
// scanlines, deflated, wrapped in the three chunks every decoder needs.
import { deflateSync } from 'node:zlib';

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k += 1) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(bytes: Uint8Array): number {
  let c = 0xffffffff;
  for (const b of bytes) c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type: string, data: Uint8Array): Buffer {
  const body = Buffer.concat([Buffer.from(type, 'ascii'), Buffer.from(data)]);
  const out = Buffer.alloc(8 + data.length + 4);
  out.writeUInt32BE(data.length, 0);
  body.copy(out, 4);
  out.writeUInt32BE(crc32(body), 8 + data.length);
  return out;
}

/** A PNG data URL of the given size; `paint` returns the RGBA colour of each pixel. */
export function pngDataUrl(
  width: number,
  height: number,
  paint: (x: number, y: number) => [number, number, number, number],
): string {
  const raw = Buffer.alloc((width * 4 + 1) * height);
  for (let y = 0; y < height; y += 1) {
    const row = y * (width * 4 + 1);
    raw[row] = 0; // filter: none
    for (let x = 0; x < width; x += 1) raw.set(paint(x, y), row + 1 + x * 4);
  }
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 6, 0, 0, 0], 8); // 8-bit RGBA, no interlace
  const png = Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header),
    chunk('IDAT', deflateSync(raw)),
    chunk('IEND', new Uint8Array(0)),
  ]);
  return `data:image/png;base64,${png.toString('base64')}`;
}

/** A wide brand mark: a rounded blue tile with a white bar, on transparency. */
export function sampleLogo(width = 1200, height = 300): string {
  return pngDataUrl(width, height, (x, y) => {
    const tile = height;
    const r = tile * 0.2;
    const cx = Math.min(Math.max(x, r), tile - r);
    const cy = Math.min(Math.max(y, r), tile - r);
    const inTile = x < tile && (x - cx) ** 2 + (y - cy) ** 2 <= r * r;
    if (inTile) {
      const bar = y > tile * 0.42 && y < tile * 0.58 && x > tile * 0.22 && x < tile * 0.78;
      return bar ? [255, 255, 255, 255] : [47, 79, 224, 255];
    }
    const stripe =
      x > tile * 1.15 &&
      y > height * 0.3 &&
      y < height * 0.7 &&
      Math.floor((x - tile) / 90) % 2 === 0;
    return stripe ? [31, 42, 68, 255] : [0, 0, 0, 0];
  });
}
