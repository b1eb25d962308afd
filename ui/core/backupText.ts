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
  const entries = Object.entries(doc).filter(([, value]) => value !== undefined && typeof value !== 'function');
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
export async function backupChunks(doc: object, indented: boolean, chunkChars = CHUNK_CHARS): Promise<string[]> {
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

const UTF8 = new TextDecoder();
const HIGH_BYTE = /[\x80-\xff]/;
/** An escape that yields a character above U+007F (or an escaped backslash before "u": harmless). */
const WIDE_ESCAPE = /\\u(?!00[0-7])/i;
const BYTES_PER_CALL = 0x8000;

/** Bytes read from the file at a time, so that its bytes are never held whole beside its text. */
const READ_BYTES = 1 << 24;

/**
 * Reads a backup file as JSON without ever holding its text in two bytes per
 * character (a single "€" makes a decoded string two-byte throughout,
 * doubling what a file of logos costs) nor its bytes beside its text. Each
 * byte becomes one character, the JSON is parsed from that, and only string
 * values holding non-ASCII bytes are decoded as UTF-8 (invalid bytes become
 * U+FFFD, as reading the file as text does). A file holding an escape such as
 * "\u00e9" (the program writes them only for lone surrogates) could not be
 * told apart from raw bytes that way, and is read as text instead. Rejects
 * with a SyntaxError when it is not JSON.
 */
export async function readBackupFile(file: Blob, readBytes = READ_BYTES): Promise<unknown> {
  const pieces: string[] = [];
  for (let offset = 0; offset < file.size; offset += readBytes) {
    const bytes = new Uint8Array(await file.slice(offset, offset + readBytes).arrayBuffer());
    const start = offset === 0 && bytes[0] === 0xef && bytes[1] === 0xbb && bytes[2] === 0xbf ? 3 : 0;
    for (let at = start; at < bytes.length; at += BYTES_PER_CALL) {
      pieces.push(String.fromCharCode(...bytes.subarray(at, Math.min(at + BYTES_PER_CALL, bytes.length))));
    }
  }
  let text = pieces.join('');
  pieces.length = 0;
  if (WIDE_ESCAPE.test(text)) {
    text = '';
    return JSON.parse(await file.text());
  }
  return JSON.parse(text, (_key, value: unknown) =>
    typeof value === 'string' && HIGH_BYTE.test(value) ? UTF8.decode(Uint8Array.from(value, (c) => c.charCodeAt(0))) : value,
  );
}
