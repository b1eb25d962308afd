// A backup document written out in pieces. A large account (a big logo copied
// into thousands of documents) makes a file longer than the longest string a
// browser allows, so the text is never built whole: each row is written on its
// own and the pieces are gathered into chunks of about a quarter of a megabyte.

const CHUNK_CHARS = 1 << 18;

/**
 * The pieces of `JSON.stringify(doc, null, indented ? 1 : undefined)`, in
 * order and with the same characters, one piece per member or list entry.
 */
export function* backupPieces(doc: object, indented: boolean): Generator<string> {
  const entries = Object.entries(doc).filter(
    ([, value]) => value !== undefined && typeof value !== 'function',
  );
  const colon = indented ? ': ' : ':';
  const nested = (value: unknown, depth: string) => {
    const text = JSON.stringify(value, null, indented ? 1 : undefined);
    return indented ? text.replaceAll('\n', `\n${depth}`) : text;
  };
  yield '{';
  for (const [index, [key, value]] of entries.entries()) {
    const head = `${index > 0 ? ',' : ''}${indented ? '\n ' : ''}${JSON.stringify(key)}${colon}`;
    if (!Array.isArray(value) || value.length === 0) {
      yield head + nested(value, ' ');
      continue;
    }
    yield `${head}[`;
    for (const [at, row] of value.entries()) {
      yield `${at > 0 ? ',' : ''}${indented ? '\n  ' : ''}${nested(row, '  ')}`;
    }
    yield indented ? '\n ]' : ']';
  }
  yield indented && entries.length > 0 ? '\n}' : '}';
}

/**
 * The pieces gathered into chunks of about `chunkChars`, giving the page's
 * event loop a turn between chunks so that writing a large backup never
 * freezes the screen.
 */
export async function backupChunks(
  doc: object,
  indented: boolean,
  chunkChars = CHUNK_CHARS,
): Promise<string[]> {
  const chunks: string[] = [];
  let pending: string[] = [];
  let size = 0;
  for (const piece of backupPieces(doc, indented)) {
    pending.push(piece);
    size += piece.length;
    if (size >= chunkChars) {
      chunks.push(pending.join(''));
      pending = [];
      size = 0;
      await new Promise((resolve) => setTimeout(resolve, 0));
    }
  }
  if (pending.length > 0) chunks.push(pending.join(''));
  return chunks;
}

/** Bytes read from the file at a time, so that its bytes are never held whole. */
const READ_BYTES = 1 << 22;

const QUOTE = 0x22;
const BACKSLASH = 0x5c;
const COMMA = 0x2c;
const OPEN: Record<number, number> = { 0x5b: 0x5d, 0x7b: 0x7d };
const CLOSE = new Set([0x5d, 0x7d]);
const WHITESPACE = /^[\t\n\r ]*$/;
/** Strings at least this long are kept once however many rows repeat them. */
const SHARED_CHARS = 4096;
/**
 * Entries longer than this are kept parsed: such a row carries a logo, which
 * every document repeats, and parsed rows share one copy of it where their
 * bytes would hold it once per document.
 */
const PARSED_BYTES = 16384;

function joined(pieces: Uint8Array[]): Uint8Array {
  if (pieces.length === 1) return pieces[0];
  const out = new Uint8Array(pieces.reduce((sum, piece) => sum + piece.length, 0));
  let at = 0;
  for (const piece of pieces) {
    out.set(piece, at);
    at += piece.length;
  }
  return out;
}

/**
 * The entries of a list of a backup file, held as the file's bytes and parsed
 * afresh each time they are read (but for rows carrying a logo, kept parsed
 * with the logo shared between them). Parsed rows take the page's script heap,
 * which the engine lets grow to about twice what it holds before collecting,
 * and a restore reads each row only twice (checked, then sent): the bytes,
 * views into the blocks the file was read in, take the file's size once.
 */
export class HeldList implements Iterable<unknown> {
  /** Bytes, or the parsed row of an entry too long to hold as bytes (`PARSED_BYTES`). */
  readonly #entries: readonly (Uint8Array | object)[];
  /** Whether every entry is an object (not a list, text or number). */
  readonly allObjects: boolean;

  constructor(entries: readonly (Uint8Array | object)[], allObjects: boolean) {
    this.#entries = entries;
    this.allObjects = allObjects;
  }

  get length(): number {
    return this.#entries.length;
  }

  *[Symbol.iterator](): Generator<unknown> {
    const decoder = new TextDecoder();
    for (const entry of this.#entries)
      yield entry instanceof Uint8Array ? JSON.parse(decoder.decode(entry)) : entry;
  }

  /** Written out, or compared, as the list it is. */
  toJSON(): unknown[] {
    return [...this];
  }
}

/**
 * Reads a backup file as JSON without ever holding its whole text, nor its
 * rows parsed: a large account's file is mostly rows, and objects parsed from
 * them take more than the file, twice over once the engine's heap has grown
 * around them. Each entry of a list that is a member of the outer object is
 * parsed on its own as soon as its last byte is read, to refuse a file that
 * is not JSON, and kept as bytes (a `HeldList`); the rest of the file (the
 * outer object with those lists left empty) is parsed at the end. Text is
 * decoded as reading the file as text does (invalid bytes become U+FFFD, a
 * leading byte-order mark is dropped). Rejects with a SyntaxError when the
 * file is not JSON.
 */
export async function readBackupFile(file: Blob, readBytes = READ_BYTES): Promise<unknown> {
  const decoder = new TextDecoder();
  // Open brackets, as the byte that closes each.
  const open: number[] = [];
  let inString = false;
  let escaped = false;
  // The rest of the file, with each outer list cut down to the index of its entries in `lists`.
  const outer: Uint8Array[] = [];
  const lists: { entries: (Uint8Array | object)[]; allObjects: boolean }[] = [];
  // Bytes of the list entry being read, while inside an outer list.
  let entry: Uint8Array[] | null = null;
  let entries = 0;

  // Every document carries its own copy of the logo: parsed row by row, each
  // copy would be a string of its own, and the rows would hold the logo once
  // per document.
  const shared = new Map<string, string>();
  const sharingLongStrings = (row: object) => {
    const members = row as Record<string, unknown>;
    for (const [key, value] of Object.entries(members)) {
      if (typeof value !== 'string' || value.length < SHARED_CHARS) continue;
      const kept = shared.get(value);
      if (kept === undefined) shared.set(value, value);
      else members[key] = kept;
    }
    return row;
  };

  const endEntry = (last: boolean) => {
    const bytes = joined(entry ?? []);
    const text = decoder.decode(bytes);
    entry = [];
    if (WHITESPACE.test(text)) {
      // Only an empty list has an entry of nothing.
      if (last && entries === 0) return;
      throw new SyntaxError('A list of the backup has an empty entry.');
    }
    const value: unknown = JSON.parse(text);
    const list = lists[lists.length - 1];
    if (typeof value !== 'object' || value === null || Array.isArray(value)) {
      list.allObjects = false;
      list.entries.push(bytes);
    } else {
      list.entries.push(bytes.length > PARSED_BYTES ? sharingLongStrings(value) : bytes);
    }
    entries += 1;
  };

  for (let offset = 0; offset < file.size; offset += readBytes) {
    const bytes = new Uint8Array(await file.slice(offset, offset + readBytes).arrayBuffer());
    let from = offset === 0 && bytes[0] === 0xef && bytes[1] === 0xbb && bytes[2] === 0xbf ? 3 : 0;
    // Where the bytes since `from` go: an entry while one is open (a view, as
    // the entry is parsed soon), else the outer text (a copy: it is kept to the end).
    const flush = (to: number) => {
      if (to > from) {
        if (entry) entry.push(bytes.subarray(from, to));
        else outer.push(bytes.slice(from, to));
      }
      from = to;
    };
    let nextBackslash = -1;
    for (let at = from; at < bytes.length; at++) {
      if (inString) {
        if (escaped) {
          escaped = false;
          continue;
        }
        // Logos are long strings: jump to the next quote or backslash.
        if (nextBackslash < at) nextBackslash = bytes.indexOf(BACKSLASH, at);
        if (nextBackslash < 0) nextBackslash = bytes.length;
        const quote = bytes.indexOf(QUOTE, at);
        const stop = Math.min(quote < 0 ? bytes.length : quote, nextBackslash);
        if (stop >= bytes.length) break;
        at = stop;
        if (bytes[at] === BACKSLASH) escaped = true;
        else inString = false;
        continue;
      }
      const byte = bytes[at];
      if (byte === QUOTE) {
        inString = true;
      } else if (OPEN[byte] !== undefined) {
        open.push(OPEN[byte]);
        if (open.length === 2 && byte === 0x5b && open[0] === 0x7d) {
          flush(at);
          outer.push(new TextEncoder().encode(`[${lists.length}`));
          lists.push({ entries: [], allObjects: true });
          from = at + 1;
          entry = [];
          entries = 0;
        }
      } else if (CLOSE.has(byte)) {
        if (open.pop() !== byte) throw new SyntaxError('The brackets of the backup do not match.');
        if (entry && open.length === 1) {
          flush(at);
          endEntry(true);
          entry = null;
        }
      } else if (byte === COMMA && entry && open.length === 2) {
        flush(at);
        from = at + 1;
        endEntry(false);
      }
    }
    flush(bytes.length);
  }
  if (entry) throw new SyntaxError('The backup ends inside a list.');
  const doc: unknown = JSON.parse(decoder.decode(joined(outer)));
  if (lists.length > 0 && typeof doc === 'object' && doc !== null) {
    const members = doc as Record<string, unknown>;
    for (const [key, value] of Object.entries(members)) {
      if (Array.isArray(value)) {
        const list = lists[value[0] as number];
        members[key] = new HeldList(list.entries, list.allObjects);
      }
    }
  }
  return doc;
}
