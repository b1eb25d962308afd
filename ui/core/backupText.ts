import { AppError } from './errors';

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

/**
 * Bytes read from the file at a time: each read is a buffer of its own until
 * the engine collects it, so reads are kept small beside the file.
 */
const READ_BYTES = 1 << 20;

const QUOTE = 0x22;
const BACKSLASH = 0x5c;
const COMMA = 0x2c;
const COLON = 0x3a;
const OPEN: Record<number, number> = { 0x5b: 0x5d, 0x7b: 0x7d };
const CLOSE = new Set([0x5d, 0x7d]);
const WHITESPACE = /^[\t\n\r ]*$/;

/** Says that the file no longer holds what it held when it was read and checked. */
export const FILE_CHANGED =
  'The backup file changed or could not be read again after it was chosen. Nothing was changed.';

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

function isSpace(byte: number): boolean {
  return byte === 0x20 || byte === 0x0a || byte === 0x0d || byte === 0x09;
}

/**
 * The brackets and commas of JSON text given block by block, strings skipped
 * (a logo is one long string: the scan jumps to its end). `mark` gets each
 * such byte's place in the block and the depth of brackets open around it
 * (for an opening bracket, counting itself).
 */
class Structure {
  readonly #open: number[] = [];
  #inString = false;
  #escaped = false;

  get depth(): number {
    return this.#open.length;
  }

  /** Whether the outermost bracket open is a brace (the text is an object). */
  get inObject(): boolean {
    return this.#open[0] === 0x7d;
  }

  scan(bytes: Uint8Array, from: number, mark: (byte: number, at: number, depth: number) => void) {
    let nextBackslash = -1;
    for (let at = from; at < bytes.length; at++) {
      if (this.#inString) {
        if (this.#escaped) {
          this.#escaped = false;
          continue;
        }
        if (nextBackslash < at) nextBackslash = bytes.indexOf(BACKSLASH, at);
        if (nextBackslash < 0) nextBackslash = bytes.length;
        const quote = bytes.indexOf(QUOTE, at);
        const stop = Math.min(quote < 0 ? bytes.length : quote, nextBackslash);
        if (stop >= bytes.length) break;
        at = stop;
        if (bytes[at] === BACKSLASH) this.#escaped = true;
        else this.#inString = false;
        continue;
      }
      const byte = bytes[at];
      if (byte === QUOTE) {
        this.#inString = true;
      } else if (OPEN[byte] !== undefined) {
        this.#open.push(OPEN[byte]);
        mark(byte, at, this.#open.length);
      } else if (CLOSE.has(byte)) {
        if (this.#open.pop() !== byte)
          throw new SyntaxError('The brackets of the backup do not match.');
        mark(byte, at, this.#open.length + 1);
      } else if (byte === COMMA) {
        mark(byte, at, this.#open.length);
      }
    }
  }
}

/**
 * The name of the member whose value starts where `text` ends (`"name":`
 * and white space), or null when it does not end so.
 */
function memberName(text: Uint8Array, decoder: TextDecoder): string | null {
  let end = text.length - 1;
  while (end >= 0 && isSpace(text[end])) end--;
  if (text[end] !== COLON) return null;
  end--;
  while (end >= 0 && isSpace(text[end])) end--;
  if (text[end] !== QUOTE) return null;
  // The opening quote is the nearest one before that no odd run of backslashes escapes.
  let start = end - 1;
  for (;;) {
    start = text.lastIndexOf(QUOTE, start);
    if (start < 0) return null;
    let backslashes = 0;
    while (text[start - 1 - backslashes] === BACKSLASH) backslashes++;
    if (backslashes % 2 === 0) break;
    start--;
  }
  const name: unknown = JSON.parse(decoder.decode(text.subarray(start, end + 1)));
  return typeof name === 'string' ? name : null;
}

/** Entry text parsed, or the refusal of a file with an empty entry (`[1,,2]`). */
const SCRIPT_DECODED = 16384;

/**
 * The entry's text. The engine's decoder makes a string that lives outside
 * the script heap until the heap is next collected, and the heap, seeing
 * little of its own grow, lets tens of megabytes of them gather; a short
 * entry of plain ASCII becomes a string of the script heap, dropped at once.
 */
function entryText(bytes: Uint8Array, decoder: TextDecoder): string {
  if (bytes.length > SCRIPT_DECODED) return decoder.decode(bytes);
  for (let at = 0; at < bytes.length; at++) if (bytes[at] >= 0x80) return decoder.decode(bytes);
  return String.fromCharCode.apply(null, bytes as unknown as number[]);
}

function parsedEntry(bytes: Uint8Array, decoder: TextDecoder): { value: unknown } | null {
  const text = entryText(bytes, decoder);
  if (WHITESPACE.test(text)) return null;
  return { value: JSON.parse(text) };
}

/** Looks at each entry of a list as it is read; what it throws is kept as the list's refusal. */
export type EntryCheck = (entry: unknown, index: number) => void;

/**
 * A list of a backup file that is not kept in the page: its entries were
 * parsed and checked one by one as the file was read, and are read from the
 * file again, one block at a time, each time the list is gone through. A
 * picked file is a handle on the disk, so this costs a second read of its
 * bytes but never holds them.
 */
export class StreamedList implements AsyncIterable<unknown> {
  readonly #file: Blob;
  /** Where the list's entries lie in the file: after its `[`, up to its `]`. */
  readonly #start: number;
  readonly #end: number;
  readonly #readBytes: number;

  constructor(
    file: Blob,
    range: readonly [number, number],
    /** How many entries the list held when the file was read. */
    readonly length: number,
    /** Whether every entry is an object (not a list, text or number). */
    readonly allObjects: boolean,
    /** What the check threw for the first entry it refused, if any. */
    readonly refusal: unknown,
    readBytes: number,
  ) {
    this.#file = file;
    [this.#start, this.#end] = range;
    this.#readBytes = readBytes;
  }

  /**
   * The entries read and parsed again, in order. A file that can no longer be
   * read, or no longer holds the same number of entries each parsing as JSON,
   * fails with `FILE_CHANGED`: it is not the file that was checked.
   */
  async *[Symbol.asyncIterator](): AsyncGenerator<unknown> {
    const decoder = new TextDecoder();
    const structure = new Structure();
    let count = 0;
    let entry: Uint8Array[] = [];
    const ended: unknown[] = [];
    const endEntry = (last: boolean) => {
      const parsed = parsedEntry(joined(entry), decoder);
      entry = [];
      if (parsed === null) {
        if (last && count === 0 && ended.length === 0) return;
        throw new AppError(FILE_CHANGED);
      }
      ended.push(parsed.value);
    };
    for (let offset = this.#start; offset < this.#end; offset += this.#readBytes) {
      let bytes: Uint8Array;
      try {
        const to = Math.min(this.#end, offset + this.#readBytes);
        bytes = new Uint8Array(await this.#file.slice(offset, to).arrayBuffer());
      } catch {
        // Chromium refuses to read a picked file that was modified since.
        throw new AppError(FILE_CHANGED);
      }
      let from = 0;
      try {
        structure.scan(bytes, 0, (byte, at, depth) => {
          if (byte !== COMMA || depth !== 0) return;
          entry.push(bytes.subarray(from, at));
          from = at + 1;
          endEntry(false);
        });
      } catch {
        throw new AppError(FILE_CHANGED);
      }
      if (from < bytes.length) entry.push(bytes.subarray(from));
      for (const value of ended) {
        count++;
        yield value;
      }
      ended.length = 0;
    }
    try {
      endEntry(true);
    } catch {
      throw new AppError(FILE_CHANGED);
    }
    for (const value of ended) {
      count++;
      yield value;
    }
    if (count !== this.length || structure.depth !== 0) throw new AppError(FILE_CHANGED);
  }
}

export interface ReadOptions {
  /** Bytes read at a time (tests make it small to cut characters apart). */
  readBytes?: number;
  /**
   * For a list that is a member of the outer object, by member name: a check
   * of each entry to stream the list (see `StreamedList`); without one the
   * list is parsed with the rest of the file.
   */
  streamed?: (member: string) => EntryCheck | undefined;
}

/**
 * Reads a backup file as JSON without ever holding its whole text: a large
 * account's file is mostly rows, and objects parsed from them take more than
 * the file, twice over once the engine's heap has grown around them. Each
 * entry of a list that `streamed` names is parsed on its own as soon as its
 * last byte is read (to refuse a file that is not JSON), handed to the list's
 * check and dropped: the list becomes a `StreamedList` that reads them again
 * from the file. The rest of the file (the outer object with those lists left
 * out) is parsed at the end. Text is decoded as reading the file as text does
 * (invalid bytes become U+FFFD, a leading byte-order mark is dropped).
 * Rejects with a SyntaxError when the file is not JSON.
 */
export async function readBackupFile(file: Blob, options: ReadOptions = {}): Promise<unknown> {
  const readBytes = options.readBytes ?? READ_BYTES;
  const decoder = new TextDecoder();
  const structure = new Structure();
  // The rest of the file, with each streamed list cut down to its index in `lists`.
  const outer: Uint8Array[] = [];
  // Where the outer text since the last streamed list starts in `outer`.
  let sinceList = 0;
  interface Streaming {
    name: string;
    start: number;
    end: number;
    length: number;
    allObjects: boolean;
    check: EntryCheck;
    refusal: unknown;
  }
  const lists: Streaming[] = [];
  // Bytes of the entry being read, while inside a streamed list.
  let entry: Uint8Array[] | null = null;

  const endEntry = (last: boolean) => {
    const list = lists[lists.length - 1];
    const parsed = parsedEntry(joined(entry ?? []), decoder);
    entry = [];
    if (parsed === null) {
      // Only an empty list has an entry of nothing.
      if (last && list.length === 0) return;
      throw new SyntaxError('A list of the backup has an empty entry.');
    }
    const { value } = parsed;
    if (typeof value !== 'object' || value === null || Array.isArray(value))
      list.allObjects = false;
    if (list.refusal === undefined) {
      try {
        list.check(value, list.length);
      } catch (e) {
        list.refusal = e;
      }
    }
    list.length += 1;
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
    structure.scan(bytes, from, (byte, at, depth) => {
      if (byte === 0x5b && depth === 2 && !entry && structure.inObject) {
        flush(at);
        const name = memberName(joined(outer.slice(sinceList)), decoder);
        const check = name === null ? undefined : options.streamed?.(name);
        if (!check || name === null) return;
        outer.push(new TextEncoder().encode(`[${lists.length}`));
        const start = offset + at + 1;
        lists.push({
          name,
          start,
          end: start,
          length: 0,
          allObjects: true,
          check,
          refusal: undefined,
        });
        from = at + 1;
        entry = [];
      } else if (entry && depth === 2) {
        if (byte === COMMA) {
          flush(at);
          from = at + 1;
          endEntry(false);
        } else if (CLOSE.has(byte)) {
          flush(at);
          endEntry(true);
          lists[lists.length - 1].end = offset + at;
          entry = null;
          sinceList = outer.length;
        }
      }
    });
    flush(bytes.length);
  }
  if (entry) throw new SyntaxError('The backup ends inside a list.');
  const doc: unknown = JSON.parse(decoder.decode(joined(outer)));
  if (lists.length > 0 && typeof doc === 'object' && doc !== null) {
    const members = doc as Record<string, unknown>;
    for (const [key, value] of Object.entries(members)) {
      if (!Array.isArray(value) || value.length !== 1 || typeof value[0] !== 'number') continue;
      const list = lists[value[0]];
      // Only what the scan cut out of this very member stands for a streamed list.
      if (list?.name !== key) continue;
      members[key] = new StreamedList(
        file,
        [list.start, list.end],
        list.length,
        list.allObjects,
        list.refusal,
        readBytes,
      );
    }
  }
  return doc;
}
