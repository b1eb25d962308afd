/**
 * Text leaves the page as JSON. A lone UTF-16 surrogate (half of a pair, as a
 * cut emoji or a damaged backup leaves) is written by JSON.stringify as an
 * escape such as `\ud800`, which the host's and the server's JSON readers
 * refuse, failing the whole request. Both platforms therefore send every
 * string with lone surrogates replaced by U+FFFD, as TextEncoder does.
 */

const LONE_SURROGATE = /[\ud800-\udbff](?![\udc00-\udfff])|(?<![\ud800-\udbff])[\udc00-\udfff]/g;

interface WellFormedString {
  isWellFormed?: () => boolean;
  toWellFormed?: () => string;
}

export function wellFormedText(text: string): string {
  const native = text as unknown as WellFormedString;
  if (native.isWellFormed && native.toWellFormed)
    return native.isWellFormed() ? text : native.toWellFormed();
  return text.replace(LONE_SURROGATE, '\ufffd');
}

function isPlainObject(value: object): value is Record<string, unknown> {
  const proto = Object.getPrototypeOf(value);
  return proto === Object.prototype || proto === null;
}

/**
 * A copy of `value` whose strings (and object keys) are well formed. Arrays
 * and plain objects are walked; bytes and other objects are passed as they are.
 */
export function wellFormedValue<T>(value: T): T {
  if (typeof value === 'string') return wellFormedText(value) as T;
  if (value === null || typeof value !== 'object') return value;
  if (Array.isArray(value)) return value.map((item) => wellFormedValue(item)) as T;
  if (!isPlainObject(value)) return value;
  const out: Record<string, unknown> = {};
  for (const [key, item] of Object.entries(value)) out[wellFormedText(key)] = wellFormedValue(item);
  return out as T;
}
