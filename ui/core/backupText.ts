// A backup document written out in pieces. A large account (a big logo copied
// into thousands of documents) makes a file longer than the longest string a
// browser allows, so the text is never built whole: each row is written on its
// own and the pieces are gathered into chunks of about a megabyte.

const CHUNK_CHARS = 1 << 20;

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
