// Which saved items the editor offers for a typed name, best first. Pure, so
// the ranking reads and tests without a database.

export interface Named {
  name: string;
}

export const MAX_ITEM_SUGGESTIONS = 8;

/**
 * 0 for the whole name, 1 for its start, 2 for the start of a later word,
 * 3 for anywhere else, null when the name does not hold the text at all.
 */
function rank(name: string, needle: string): number | null {
  const hay = name.toLowerCase();
  const at = hay.indexOf(needle);
  if (at < 0) return null;
  if (hay === needle) return 0;
  if (at === 0) return 1;
  const wordStart = new RegExp(
    `(^|[^\\p{L}\\p{N}])${needle.replace(/[.*+?^${}()|[\]\\]/gu, '\\$&')}`,
    'u',
  );
  return wordStart.test(hay) ? 2 : 3;
}

/**
 * Items whose name holds the typed text ignoring case: whole-name matches,
 * then names that start with it, then a later word that does, then the rest;
 * shorter names first within a rank, then by name. Empty text offers nothing.
 */
export function itemSuggestions<T extends Named>(
  items: readonly T[],
  typed: string,
  limit = MAX_ITEM_SUGGESTIONS,
): T[] {
  const needle = typed.trim().toLowerCase();
  if (needle === '') return [];
  const ranked: { item: T; rank: number }[] = [];
  for (const item of items) {
    const r = rank(item.name, needle);
    if (r !== null) ranked.push({ item, rank: r });
  }
  ranked.sort(
    (a, b) =>
      a.rank - b.rank ||
      a.item.name.length - b.item.name.length ||
      a.item.name.localeCompare(b.item.name, 'en', { sensitivity: 'base' }),
  );
  return ranked.slice(0, limit).map((r) => r.item);
}

/** Whether two item names are the same name once case is ignored (every script, not ASCII alone). */
export function sameItemName(a: string, b: string): boolean {
  return a.trim().toLowerCase() === b.trim().toLowerCase();
}
