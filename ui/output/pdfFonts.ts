// The fonts of the PDF: Liberation Sans embedded as a subset of the characters a
// document uses, measured with Helvetica's metrics so the layout keeps the measures
// it had with the standard fonts. Part of the writer's chunk.
//
// Parsing a font costs far more than a whole page of drawing, so each font is read
// and parsed once per session and every document reuses that parse; each document
// then only subsets the glyphs it uses. The font files and the font parser (larger
// than the writer itself) are chunks of their own, fetched side by side when a
// document is opened, so the writer's chunk stays as small as it was.
import type { Font, Glyph } from '@pdf-lib/fontkit';
import { StandardFontEmbedder, StandardFonts, type PDFDocument, type PDFFont } from 'pdf-lib';
import type { PdfFontKind } from './pdfDocument';
import { subsetFont, type SubsetSource } from './pdfFontEmbedder';
import { TrueTypeSubsetter } from './fontSubset';
import { isWinAnsi, measureBeyondWinAnsi, type TextMeasure } from './pdfText';

export type FaceName = 'regular' | 'bold';

/** A font as the layout uses it: measured with Helvetica's metrics, drawn with `font`. */
export interface PdfFace extends TextMeasure {
  font: PDFFont;
  canDraw: (codePoint: number) => boolean;
}

export type PdfFaces = Record<FaceName, PdfFace>;

interface PreparedFace extends SubsetSource {
  widthOfTextAtSize: (text: string, size: number) => number;
  canDraw: (codePoint: number) => boolean;
}

type PreparedFaces = Record<FaceName, PreparedFace>;

type StandardFontName = Parameters<typeof StandardFontEmbedder.for>[0];

// pdf-lib names the standard fonts with one enum and measures them with another of the same values.
const HELVETICA: Record<FaceName, StandardFontName> = {
  regular: StandardFonts.Helvetica as string as StandardFontName,
  bold: StandardFonts.HelveticaBold as string as StandardFontName,
};

/**
 * Hebrew, Arabic and the other right-to-left blocks: the font has some of these
 * letters, but drawn left to right, unshaped, they would spell the words backwards,
 * so they stay replaced as the standard fonts replaced them.
 */
function isRightToLeft(cp: number): boolean {
  return (
    (cp >= 0x0590 && cp <= 0x08ff) ||
    (cp >= 0xfb1d && cp <= 0xfdff) ||
    (cp >= 0xfe70 && cp <= 0xfeff) ||
    (cp >= 0x10800 && cp <= 0x10fff) ||
    (cp >= 0x1e800 && cp <= 0x1efff)
  );
}

export function decodeBase64(base64: string): Uint8Array {
  const binary = atob(base64);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i += 1) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

/**
 * Glyphs whose drawn width must be Helvetica's: Liberation Sans matches Helvetica's
 * advances except for a few Windows-1252 signs (· ± ÷ µ ¯), which would shift the
 * rest of their line. The PDF's width table, not the glyph outline, moves the pen,
 * so these glyphs are written with Helvetica's widths.
 */
function helveticaWidthGlyphs(font: Font, helvetica: StandardFontEmbedder): Map<number, Glyph> {
  const fixes = new Map<number, Glyph>();
  for (let cp = 32; cp <= 0x2122; cp += 1) {
    // pdf-lib measures U+0178 as the lower-case ÿ; readers draw it as Ÿ, as wide as Liberation's.
    if (!isWinAnsi(cp) || cp === 0x178) continue;
    const glyph = font.glyphForCodePoint(cp);
    const width = helvetica.widthOfTextAtSize(String.fromCodePoint(cp), font.unitsPerEm);
    if (Math.abs(glyph.advanceWidth - width) > 0.5)
      fixes.set(cp, Object.create(glyph, { advanceWidth: { value: width } }));
  }
  return fixes;
}

type Fontkit = typeof import('@pdf-lib/fontkit');

function prepareFace(
  fontkit: Fontkit,
  base64: string,
  helveticaName: StandardFontName,
): PreparedFace {
  const bytes = decodeBase64(base64);
  const font = fontkit.create(bytes);
  const helvetica = StandardFontEmbedder.for(helveticaName);
  const fixes = helveticaWidthGlyphs(font, helvetica);
  // Full OpenType shaping costs milliseconds per string and could substitute glyphs
  // (ligatures) whose widths differ from the measured ones. A plain character-to-glyph
  // mapping keeps each glyph at its own advance, which is what the layout measured;
  // a document draws few distinct characters, so each is looked up once a session.
  const glyphs = new Map<number, Glyph>();
  const glyphFor = (cp: number): Glyph => {
    let glyph = glyphs.get(cp);
    if (!glyph) {
      glyph = fixes.get(cp) ?? font.glyphForCodePoint(cp);
      glyphs.set(cp, glyph);
    }
    return glyph;
  };
  font.layout = (text: string) => {
    const laid = Array.from(text, (ch) => glyphFor(ch.codePointAt(0) as number));
    return { glyphs: laid } as unknown as ReturnType<Font['layout']>;
  };
  const unitsPerEm = font.unitsPerEm;
  const canDraw = (cp: number) =>
    isWinAnsi(cp) || (cp > 0xff && !isRightToLeft(cp) && font.hasGlyphForCodePoint(cp));
  const widthOfTextAtSize = measureBeyondWinAnsi(
    helvetica,
    (cp) => font.glyphForCodePoint(cp).advanceWidth / unitsPerEm,
  );
  // Touch the tables the first document needs, so their lazy parsing is done here.
  widthOfTextAtSize('Invoice 0123456789 Łódź Αθήνα Москва', 10);
  return {
    bytes,
    font,
    glyphFor: glyphFor as unknown as SubsetSource['glyphFor'],
    subsetter: new TrueTypeSubsetter(bytes),
    widthOfTextAtSize,
    canDraw,
  };
}

let prepared: Promise<PreparedFaces> | null = null;

/**
 * Loads and parses the fonts once; later calls share the result. Called ahead of
 * the first PDF (when a document is opened), so the click does not wait for it.
 */
export function preparePdfFonts(): Promise<PreparedFaces> {
  if (!prepared) {
    prepared = Promise.all([import('@pdf-lib/fontkit'), import('virtual:pdf-fonts')]).then(
      ([{ default: fontkit }, files]) => ({
        regular: prepareFace(fontkit, files.regular, HELVETICA.regular),
        bold: prepareFace(fontkit, files.bold, HELVETICA.bold),
      }),
    );
    // A failed chunk load must not stick: the next document retries.
    prepared.catch(() => {
      prepared = null;
    });
  }
  return prepared;
}

/** The standard, unembedded Helvetica: Windows-1252 only, the smallest file, the same layout. */
async function standardFaces(pdf: PDFDocument): Promise<PdfFaces> {
  const face = async (name: FaceName): Promise<PdfFace> => {
    const font = await pdf.embedFont(HELVETICA[name] as string as StandardFonts);
    return {
      font,
      widthOfTextAtSize: (text, size) => font.widthOfTextAtSize(text, size),
      canDraw: isWinAnsi,
    };
  };
  return { regular: await face('regular'), bold: await face('bold') };
}

/**
 * Both faces of `pdf`; each is written as a subset of the glyphs the document draws,
 * by `savePdf`.
 */
export async function embedPdfFonts(
  pdf: PDFDocument,
  kind: PdfFontKind = 'embedded',
): Promise<PdfFaces> {
  if (kind === 'standard') return standardFaces(pdf);
  const faces = await preparePdfFonts();
  const embed = (face: PreparedFace): PdfFace => ({
    font: subsetFont(pdf, face),
    widthOfTextAtSize: face.widthOfTextAtSize,
    canDraw: face.canDraw,
  });
  return { regular: embed(faces.regular), bold: embed(faces.bold) };
}
