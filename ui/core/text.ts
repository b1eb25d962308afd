// Texts are trimmed and cut before they are stored; lengths count UTF-16 code
// units, as the per-field limits are stated.

const HIGH_SURROGATE_MIN = 0xd800;
const HIGH_SURROGATE_MAX = 0xdbff;

// JavaScript's white space plus NEL (U+0085), which Unicode counts as white
// space and a line break but String.prototype.trim keeps. Walked by hand: an
// end-anchored regular expression rescans long inner runs of spaces.
function isEdgeSpace(unit: number): boolean {
  return unit === 0x85 || String.fromCharCode(unit).trim() === '';
}

function trimEdges(text: string): string {
  let start = 0;
  let end = text.length;
  while (start < end && isEdgeSpace(text.charCodeAt(start))) start++;
  while (end > start && isEdgeSpace(text.charCodeAt(end - 1))) end--;
  return text.slice(start, end);
}

export function cleanText(value: unknown, max = 2000): string {
  if (value === undefined || value === null) return '';
  const text = trimEdges(String(value));
  if (text.length <= max) return text;
  let cut = text.slice(0, Math.max(0, max));
  // A cut between the two halves of a pair would store half a character: drop it.
  const last = cut.charCodeAt(cut.length - 1);
  if (last >= HIGH_SURROGATE_MIN && last <= HIGH_SURROGATE_MAX) cut = cut.slice(0, -1);
  return cut;
}

/** The longest name kept for a client, a company or a business. */
export const NAME_MAX = 150;

/** What `cleanText` would leave out of `value`, so a screen can say so before saving. */
export function droppedText(value: unknown, max: number): string {
  if (value === undefined || value === null) return '';
  const text = trimEdges(String(value));
  return text.slice(cleanText(text, max).length);
}

/** A random version-4 UUID from the platform's secure generator. */
export function newId(): string {
  return crypto.randomUUID();
}

/**
 * No white space, one at sign with text before it, a dot inside the part after
 * it. Written as "first domain character, then up to the first later dot" so
 * that matching stays linear on long pasted input.
 */
export const EMAIL_PATTERN = /^[^\s\u0085@]+@[^\s\u0085@][^\s\u0085@.]*\.[^\s\u0085@]+$/;

/** Shape only: 2024-13-45 matches; the calendar is checked elsewhere if at all. */
export const DATE_PATTERN = /^[0-9]{4}-[0-9]{2}-[0-9]{2}$/;
