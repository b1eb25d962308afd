// Text preparation for the PDF fonts. The layout measures with Helvetica's metrics,
// which cover Windows-1252; the font that draws may cover more. Every character the
// drawing font lacks is replaced before it reaches the writer, or the writer throws
// (standard fonts) or draws an empty box (embedded ones).

/** Anything that can measure text the way the PDF fonts do (kerning included). */
export interface TextMeasure {
  widthOfTextAtSize(text: string, size: number): number;
  /** The characters the font draws; without it, those of Windows-1252. */
  canDraw?: (codePoint: number) => boolean;
}

// The printable characters that Windows-1252 places in 0x80..0x9F.
const WIN1252_EXTRAS = new Set(
  [...'€‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜™š›œžŸ'].map((ch) => ch.codePointAt(0) as number),
);
const RUPEE_SIGN = 0x20b9;

/** The printable characters of Windows-1252, which Helvetica's metrics cover. */
export function isWinAnsi(cp: number): boolean {
  return (cp >= 32 && cp <= 126) || (cp >= 160 && cp <= 255) || WIN1252_EXTRAS.has(cp);
}

export function sanitizePdfText(
  text: string | null | undefined,
  canDraw: (codePoint: number) => boolean = isWinAnsi,
): string {
  const source = text == null ? '' : String(text);
  let out = '';
  // for..of walks code points, so an emoji (a surrogate pair) becomes one "?".
  for (const ch of source) {
    const cp = ch.codePointAt(0) as number;
    if (cp === 9) out += ' ';
    else if (canDraw(cp)) out += ch;
    else if (cp === RUPEE_SIGN) out += 'Rs';
    else out += '?';
  }
  return out;
}

/**
 * Widths as the standard fonts measured them for every run of Windows-1252 text
 * (kerning included), so such text lays out exactly as before; any other character
 * adds `advance(codePoint)` em, the drawing font's own width for it.
 */
export function measureBeyondWinAnsi(
  winAnsi: TextMeasure,
  advance: (codePoint: number) => number,
): (text: string, size: number) => number {
  return (text, size) => {
    let width = 0;
    let runStart = 0;
    let i = 0;
    while (i < text.length) {
      const cp = text.codePointAt(i) as number;
      const length = cp > 0xffff ? 2 : 1;
      if (!isWinAnsi(cp)) {
        if (i > runStart) width += winAnsi.widthOfTextAtSize(text.slice(runStart, i), size);
        width += advance(cp) * size;
        runStart = i + length;
      }
      i += length;
    }
    if (runStart === 0) return winAnsi.widthOfTextAtSize(text, size);
    return runStart < text.length
      ? width + winAnsi.widthOfTextAtSize(text.slice(runStart), size)
      : width;
  };
}

// A lone CR is deliberately no paragraph break: it survives as "?" after sanitising.
const PARAGRAPH_BREAK = /\r\n|\n|\u2028/;
const BLANKS = /[ \u00a0]+/;

export function wrapText(
  text: string | null | undefined,
  font: TextMeasure,
  size: number,
  maxWidth: number,
): string[] {
  const lines: string[] = [];
  const source = text == null ? '' : String(text);
  for (const paragraph of source.split(PARAGRAPH_BREAK)) {
    const words = sanitizePdfText(paragraph, font.canDraw)
      .split(BLANKS)
      .filter((word) => word !== '');
    if (words.length === 0) {
      lines.push('');
      continue;
    }
    let line = '';
    for (const word of words) {
      const joined = line === '' ? word : `${line} ${word}`;
      if (font.widthOfTextAtSize(joined, size) <= maxWidth) {
        line = joined;
        continue;
      }
      if (line !== '') lines.push(line);
      let rest = word;
      while (rest.length > 1 && font.widthOfTextAtSize(rest, size) > maxWidth) {
        const cut = longestFittingPrefix(rest, font, size, maxWidth);
        lines.push(rest.slice(0, cut));
        rest = rest.slice(cut);
      }
      line = rest;
    }
    lines.push(line);
  }
  return lines;
}

/** Length of the longest prefix of `word` within `maxWidth`; at least 1 so cutting always advances. */
function longestFittingPrefix(
  word: string,
  font: TextMeasure,
  size: number,
  maxWidth: number,
): number {
  let n = 1;
  while (n < word.length && font.widthOfTextAtSize(word.slice(0, n + 1), size) <= maxWidth) n += 1;
  return n;
}

/** `text` on one line of at most `maxWidth`: whole when it fits, else cut at a word with "…" after it. */
export function fitLine(text: string, font: TextMeasure, size: number, maxWidth: number): string {
  const clean = sanitizePdfText(text);
  if (font.widthOfTextAtSize(clean, size) <= maxWidth) return clean;
  const [first] = wrapText(clean, font, size, maxWidth - font.widthOfTextAtSize('…', size));
  const cut = (first ?? '').replace(/[\s·,-]+$/, '');
  return `${cut}…`;
}
