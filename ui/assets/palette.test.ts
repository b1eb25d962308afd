// Every pair of tokens the screens use for text over a background, in both
// palettes, read from the style sheet itself: small text (12 px and up)
// needs a contrast of 4.5:1.
import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';

const sheet = readFileSync(new URL('./styles.css', import.meta.url), 'utf8');

function palette(selector: string): Record<string, string> {
  const start = sheet.indexOf(`${selector} {`);
  const block = sheet.slice(start, sheet.indexOf('}', start));
  const tokens: Record<string, string> = {};
  for (const [, name, value] of block.matchAll(/--([a-z0-9-]+):\s*(#[0-9a-f]{6});/gi))
    tokens[name] = value;
  return tokens;
}

function luminance(hex: string): number {
  const [r, g, b] = [1, 3, 5].map((i) => {
    const c = parseInt(hex.slice(i, i + 2), 16) / 255;
    return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
  });
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

function contrast(a: string, b: string): number {
  const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
}

// [text token, background tokens it is drawn on]
const PAIRS: [string, string[]][] = [
  ['text', ['bg', 'surface', 'surface-2']],
  ['text-2', ['bg', 'surface', 'surface-2', 'gray-soft']],
  // Captions, hints and table headers (on surface-2).
  ['text-3', ['bg', 'surface', 'surface-2']],
  ['accent', ['bg', 'surface', 'accent-soft']],
  ['accent-text', ['accent']],
  ['green', ['surface', 'green-soft']],
  ['amber', ['surface', 'amber-soft']],
  ['red', ['surface', 'red-soft']],
];

describe.each([
  ['light', ':root'],
  ['dark', ':root[data-theme="dark"]'],
])('the %s palette', (_name, selector) => {
  const tokens = palette(selector);
  it.each(PAIRS)('gives %s at least 4.5:1 on its backgrounds', (text, backgrounds) => {
    const low = backgrounds
      .map((bg) => [bg, Math.round(contrast(tokens[text], tokens[bg]) * 100) / 100] as const)
      .filter(([, ratio]) => ratio < 4.5);
    expect(low).toEqual([]);
  });
});
