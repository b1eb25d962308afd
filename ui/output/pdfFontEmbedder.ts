// How pdf-lib writes a prepared font into a document: as a subset of the glyphs the
// document draws, the font file made by the subsetter that the font keeps between
// documents (see fontSubset). pdf-lib's own subsetting embedder asks fontkit for the
// file, which costs a good part of a page's whole render for every document.
import type { Font } from '@pdf-lib/fontkit';
// The glyphs as pdf-lib's embedders type them (fontkit's own typings describe the same objects).
import type { Font as EmbedderFont, Glyph } from 'pdf-lib/cjs/types/fontkit';
import { Cache, CustomFontEmbedder, PDFFont, PDFHexString, type PDFDocument } from 'pdf-lib';
import type { TrueTypeSubsetter } from './fontSubset';

/** What the embedder needs of a font prepared once per session. */
export interface SubsetSource {
  font: Font;
  bytes: Uint8Array;
  /** The glyph drawn for a character (with the width the PDF gives it). */
  glyphFor: (codePoint: number) => Glyph;
  subsetter: TrueTypeSubsetter;
}

class SubsetEmbedder extends CustomFontEmbedder {
  /** The document's glyphs by their id in the subset minus one (id 0 is the missing-glyph box). */
  private readonly used: Glyph[] = [];
  /** The font's glyph id to the subset's. */
  private readonly subsetIds = new Map<number, number>();

  constructor(private readonly source: SubsetSource) {
    super(source.font as unknown as EmbedderFont, source.bytes);
    this.glyphCache = Cache.populatedBy(() => this.used);
  }

  encodeText(text: string): PDFHexString {
    let hex = '';
    for (const ch of text) {
      const glyph = this.source.glyphFor(ch.codePointAt(0) as number);
      let id = this.subsetIds.get(glyph.id);
      if (id === undefined) {
        id = this.used.length + 1;
        this.subsetIds.set(glyph.id, id);
      }
      // As pdf-lib does: the glyph drawn last for an id gives the width table its width.
      this.used[id - 1] = glyph;
      hex += id.toString(16).toUpperCase().padStart(4, '0');
    }
    this.glyphCache.invalidate();
    return PDFHexString.of(hex);
  }

  protected glyphId(glyph?: Glyph): number {
    return glyph ? (this.subsetIds.get(glyph.id) ?? -1) : -1;
  }

  protected isCFF(): boolean {
    return false;
  }

  protected serializeFont(): Promise<Uint8Array> {
    return Promise.resolve(this.source.subsetter.write([0, ...this.used.map((glyph) => glyph.id)]));
  }
}

/**
 * A font of `pdf` drawn from `source`. Unlike fonts from `pdf.embedFont`, it is not
 * written by `pdf.save()` on its own: `savePdf` writes it.
 */
export function subsetFont(pdf: PDFDocument, source: SubsetSource): PDFFont {
  return PDFFont.of(pdf.context.nextRef(), pdf, new SubsetEmbedder(source));
}
