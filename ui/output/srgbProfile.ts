// A small ICC version 2 display profile for sRGB (IEC 61966-2.1), written by
// the program itself so it needs no profile file from elsewhere and carries no
// third party's licence. A PDF/A file names it as the colour its RGB means.
//
// Colorants are the sRGB primaries adapted to the D50 connection space (the
// Bradford values every sRGB profile carries), the tone curve the sRGB
// function sampled at 1024 points.

const TAGS_D50 = {
  // D50 exactly as the format's header holds it.
  wtpt: [63190 / 65536, 1.0, 54061 / 65536],
  rXYZ: [0.4361, 0.2225, 0.0139],
  gXYZ: [0.3851, 0.7169, 0.0971],
  bXYZ: [0.1431, 0.0606, 0.7141],
} as const;

const DESCRIPTION = 'sRGB IEC61966-2.1';
const COPYRIGHT = 'No copyright, use freely';

class Bytes {
  readonly data: number[] = [];
  u8(v: number): this {
    this.data.push(v & 0xff);
    return this;
  }
  u16(v: number): this {
    return this.u8(v >>> 8).u8(v);
  }
  u32(v: number): this {
    return this.u16(v >>> 16).u16(v & 0xffff);
  }
  sig(s: string): this {
    for (const ch of s) this.u8(ch.charCodeAt(0));
    return this;
  }
  s15f16(v: number): this {
    return this.u32(Math.round(v * 65536) >>> 0);
  }
  zeros(n: number): this {
    for (let i = 0; i < n; i++) this.u8(0);
    return this;
  }
  pad(): this {
    while (this.data.length % 4 !== 0) this.u8(0);
    return this;
  }
}

function xyzTag(v: readonly number[]): number[] {
  const b = new Bytes().sig('XYZ ').u32(0);
  for (const c of v) b.s15f16(c);
  return b.data;
}

function curveTag(): number[] {
  const n = 1024;
  const b = new Bytes().sig('curv').u32(0).u32(n);
  for (let i = 0; i < n; i++) {
    const x = i / (n - 1);
    const y = x <= 0.04045 ? x / 12.92 : ((x + 0.055) / 1.055) ** 2.4;
    b.u16(Math.round(y * 65535));
  }
  return b.data;
}

function descTag(text: string): number[] {
  const b = new Bytes()
    .sig('desc')
    .u32(0)
    .u32(text.length + 1)
    .sig(text)
    .u8(0);
  // No Unicode and no Macintosh description: counts of zero, the fixed 67-byte field empty.
  return b.u32(0).u32(0).u16(0).u8(0).zeros(67).data;
}

function textTag(text: string): number[] {
  return new Bytes().sig('text').u32(0).sig(text).u8(0).data;
}

let cached: Uint8Array | null = null;

export function srgbProfile(): Uint8Array {
  if (cached) return cached;
  const curve = curveTag();
  const tags: [string, number[]][] = [
    ['desc', descTag(DESCRIPTION)],
    ['cprt', textTag(COPYRIGHT)],
    ['wtpt', xyzTag(TAGS_D50.wtpt)],
    ['rXYZ', xyzTag(TAGS_D50.rXYZ)],
    ['gXYZ', xyzTag(TAGS_D50.gXYZ)],
    ['bXYZ', xyzTag(TAGS_D50.bXYZ)],
    ['rTRC', curve],
    ['gTRC', curve],
    ['bTRC', curve],
  ];
  // Tag data follows the 128-byte header and the tag table; the three tone
  // curves share one copy, as the format allows.
  const table = new Bytes().u32(tags.length);
  const body = new Bytes();
  const offset = 128 + 4 + 12 * tags.length;
  const placed = new Map<number[], number>();
  for (const [sig, data] of tags) {
    let at = placed.get(data);
    if (at === undefined) {
      at = offset + body.data.length;
      placed.set(data, at);
      body.data.push(...data);
      body.pad();
    }
    table.sig(sig).u32(at).u32(data.length);
  }
  const size = 128 + table.data.length + body.data.length;
  const header = new Bytes()
    .u32(size)
    .zeros(4) // preferred CMM
    .u32(0x02100000) // version 2.1
    .sig('mntr')
    .sig('RGB ')
    .sig('XYZ ')
    .u16(2025)
    .u16(1)
    .u16(1)
    .u16(0)
    .u16(0)
    .u16(0) // creation date
    .sig('acsp')
    .zeros(4 + 4 + 4 + 4 + 8) // platform, flags, manufacturer, model, attributes
    .u32(0) // perceptual intent
    .s15f16(TAGS_D50.wtpt[0])
    .s15f16(TAGS_D50.wtpt[1])
    .s15f16(TAGS_D50.wtpt[2])
    .zeros(4 + 16 + 28); // creator, profile id, reserved
  cached = Uint8Array.from([...header.data, ...table.data, ...body.data]);
  return cached;
}
