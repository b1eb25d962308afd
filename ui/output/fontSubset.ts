// TrueType subsets for the PDF's embedded fonts, written straight from the font
// file's own tables. fontkit writes subsets too, but for every document it decodes
// each glyph's outline again, re-encodes the hinting tables value by value and hands
// the file back through a stream that waits on timers (in the page each wait lasts
// a few milliseconds). Here everything that does not depend on the document is
// read once per font; a subset is then a handful of copies.
//
// The tables written are those fontkit writes (the PDF's font dictionaries carry
// the rest): head, hhea, maxp, hmtx, loca, glyf and the hinting tables.

interface Table {
  offset: number;
  length: number;
}

/** A glyph's outline as stored, and where a composite names its parts. */
interface StoredGlyph {
  bytes: Uint8Array;
  /** Byte positions (in `bytes`) of the glyph ids of a composite's components, with those ids. */
  parts: { at: number; id: number }[];
}

const HINTING_TABLES = ['cvt ', 'fpgm', 'prep'] as const;

// Composite glyph component flags (OpenType "glyf" table).
const ARG_1_AND_2_ARE_WORDS = 0x0001;
const WE_HAVE_A_SCALE = 0x0008;
const MORE_COMPONENTS = 0x0020;
const WE_HAVE_AN_X_AND_Y_SCALE = 0x0040;
const WE_HAVE_A_TWO_BY_TWO = 0x0080;

/** The OpenType table checksum: the sum of the big-endian 32-bit words, zero-padded. */
function checksum(bytes: Uint8Array, start: number, length: number): number {
  let sum = 0;
  const end = start + length;
  for (let i = start; i < end; i += 4) {
    const word =
      (bytes[i] << 24) |
      ((i + 1 < end ? bytes[i + 1] : 0) << 16) |
      ((i + 2 < end ? bytes[i + 2] : 0) << 8) |
      (i + 3 < end ? bytes[i + 3] : 0);
    sum = (sum + (word >>> 0)) >>> 0;
  }
  return sum;
}

const padded = (n: number) => (n + 3) & ~3;

export class TrueTypeSubsetter {
  private readonly view: DataView;
  private readonly tables = new Map<string, Table>();
  private readonly glyphs = new Map<number, StoredGlyph>();
  private readonly longLoca: boolean;
  private readonly metricsCount: number;

  constructor(private readonly font: Uint8Array) {
    this.view = new DataView(font.buffer, font.byteOffset, font.byteLength);
    const count = this.view.getUint16(4);
    for (let i = 0; i < count; i += 1) {
      const at = 12 + 16 * i;
      const tag = String.fromCharCode(...font.subarray(at, at + 4));
      this.tables.set(tag, {
        offset: this.view.getUint32(at + 8),
        length: this.view.getUint32(at + 12),
      });
    }
    for (const tag of ['head', 'hhea', 'maxp', 'hmtx', 'loca', 'glyf'])
      if (!this.tables.has(tag)) throw new Error(`The font has no ${tag} table.`);
    this.longLoca = this.view.getInt16(this.table('head').offset + 50) === 1;
    this.metricsCount = this.view.getUint16(this.table('hhea').offset + 34);
  }

  private table(tag: string): Table {
    return this.tables.get(tag) as Table;
  }

  private glyph(id: number): StoredGlyph {
    let glyph = this.glyphs.get(id);
    if (glyph) return glyph;
    const loca = this.table('loca').offset;
    const [start, end] = this.longLoca
      ? [this.view.getUint32(loca + 4 * id), this.view.getUint32(loca + 4 * id + 4)]
      : [2 * this.view.getUint16(loca + 2 * id), 2 * this.view.getUint16(loca + 2 * id + 2)];
    const at = this.table('glyf').offset + start;
    const bytes = this.font.subarray(at, at + end - start);
    const parts: StoredGlyph['parts'] = [];
    if (bytes.length >= 10 && this.view.getInt16(at) < 0) {
      // A composite: after the 10-byte header, records of flags, glyph id, offsets, scale.
      let pos = 10;
      for (;;) {
        const flags = this.view.getUint16(at + pos);
        parts.push({ at: pos + 2, id: this.view.getUint16(at + pos + 2) });
        pos += 4 + (flags & ARG_1_AND_2_ARE_WORDS ? 4 : 2);
        if (flags & WE_HAVE_A_SCALE) pos += 2;
        else if (flags & WE_HAVE_AN_X_AND_Y_SCALE) pos += 4;
        else if (flags & WE_HAVE_A_TWO_BY_TWO) pos += 8;
        if (!(flags & MORE_COMPONENTS)) break;
      }
    }
    glyph = { bytes, parts };
    this.glyphs.set(id, glyph);
    return glyph;
  }

  /**
   * A font file whose glyph i is the font's glyph `ids[i]` (ids[0] should be 0, the
   * missing-glyph box); the parts of composite glyphs follow, renumbered.
   */
  write(ids: readonly number[]): Uint8Array {
    const order = [...ids];
    const newId = new Map(order.map((id, index) => [id, index]));
    for (let i = 0; i < order.length; i += 1) {
      for (const part of this.glyph(order[i]).parts) {
        if (newId.has(part.id)) continue;
        newId.set(part.id, order.length);
        order.push(part.id);
      }
    }
    const count = order.length;
    const glyfLength = order.reduce((sum, id) => sum + this.glyph(id).bytes.length, 0);

    const copied = (tag: string) =>
      this.font.subarray(this.table(tag).offset, this.table(tag).offset + this.table(tag).length);
    const sizes = new Map<string, number>([
      ['head', this.table('head').length],
      ['hhea', this.table('hhea').length],
      ['maxp', this.table('maxp').length],
      ['hmtx', 4 * count],
      ['loca', 4 * (count + 1)],
      ['glyf', glyfLength],
    ]);
    for (const tag of HINTING_TABLES)
      if (this.tables.has(tag)) sizes.set(tag, this.table(tag).length);
    const tags = [...sizes.keys()].sort();

    const dirLength = 12 + 16 * tags.length;
    const offsets = new Map<string, number>();
    let total = dirLength;
    for (const tag of tags) {
      offsets.set(tag, total);
      total += padded(sizes.get(tag) as number);
    }
    const out = new Uint8Array(total);
    const view = new DataView(out.buffer);
    const at = (tag: string) => offsets.get(tag) as number;

    for (const tag of ['head', 'hhea', 'maxp', ...HINTING_TABLES])
      if (offsets.has(tag)) out.set(copied(tag), at(tag));
    view.setUint32(at('head') + 8, 0); // checkSumAdjustment, set last
    view.setInt16(at('head') + 50, 1); // long loca offsets
    view.setUint16(at('hhea') + 34, count); // every glyph gets its own advance
    view.setUint16(at('maxp') + 4, count);

    const hmtx = this.table('hmtx').offset;
    const last = this.metricsCount - 1;
    let glyfAt = at('glyf');
    order.forEach((id, index) => {
      const advance = this.view.getUint16(hmtx + 4 * Math.min(id, last));
      const bearing =
        id <= last
          ? this.view.getInt16(hmtx + 4 * id + 2)
          : this.view.getInt16(hmtx + 4 * this.metricsCount + 2 * (id - this.metricsCount));
      view.setUint16(at('hmtx') + 4 * index, advance);
      view.setInt16(at('hmtx') + 4 * index + 2, bearing);
      view.setUint32(at('loca') + 4 * index, glyfAt - at('glyf'));
      const glyph = this.glyph(id);
      out.set(glyph.bytes, glyfAt);
      for (const part of glyph.parts)
        view.setUint16(glyfAt + part.at, newId.get(part.id) as number);
      glyfAt += glyph.bytes.length;
    });
    view.setUint32(at('loca') + 4 * count, glyfLength);

    // The table directory: version 1.0, the binary-search fields, then one record per table.
    const log2 = Math.floor(Math.log2(tags.length));
    view.setUint32(0, 0x00010000);
    view.setUint16(4, tags.length);
    view.setUint16(6, 16 << log2);
    view.setUint16(8, log2);
    view.setUint16(10, 16 * tags.length - (16 << log2));
    tags.forEach((tag, i) => {
      const record = 12 + 16 * i;
      for (let c = 0; c < 4; c += 1) out[record + c] = tag.charCodeAt(c);
      view.setUint32(record + 4, checksum(out, at(tag), sizes.get(tag) as number));
      view.setUint32(record + 8, at(tag));
      view.setUint32(record + 12, sizes.get(tag) as number);
    });
    view.setUint32(at('head') + 8, (0xb1b0afba - checksum(out, 0, total)) >>> 0);
    return out;
  }
}
