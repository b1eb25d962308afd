import { PART_CHARS, sendBatch } from './batchParts';
import type {
  BatchOptions,
  FileData,
  FileFilter,
  Platform,
  Sql,
  SqlStatement,
  SqlValue,
  StatementSequence,
} from './types';
import { wellFormedText, wellFormedValue } from './wellFormed';

export interface WebPlatformOptions {
  /** Origin of the SQL endpoint; the page's own origin when absent. */
  baseUrl?: string;
  /** Replaces the global fetch (tests add their session cookie this way). */
  fetch?: typeof fetch;
  /** Statement text (in UTF-16 units) above which a batch goes in parts; tests make it small. */
  partChars?: number;
}

const UNREACHABLE =
  'tarvelo-server did not answer. Check that it is still running, then try again.';

interface Reply {
  rows?: unknown;
  transaction?: unknown;
  error?: unknown;
}

interface Part {
  /**
   * The request body: `head` (the request's members up to `"statements":`),
   * the part's list of statements and the closing brace, as UTF-8 bytes.
   */
  body(head: string): Uint8Array<ArrayBuffer>;
  /** Hands the part's bytes on to a later part, once its request has been answered. */
  release(): void;
  count: number;
}

/**
 * A statement's values as JSON. JSON.stringify writes a lone surrogate as an
 * escape ("\udxxx"), so only a text holding one (or a backslash before "ud")
 * pays for the well-formed copy.
 */
function valuesText(params: SqlValue[]): string {
  const text = JSON.stringify(params);
  return text.includes('\\ud') ? JSON.stringify(wellFormedValue(params)) : text;
}

/** Bytes kept before a part's list for the request's head, which names the transaction only when sent. */
const HEAD_ROOM = 128;

const encoder = new TextEncoder();

/**
 * A part's body written as UTF-8 as its statements come, after room for the
 * request's head: the text of a part is never a string of its own, which the
 * page would copy once more into the request and keep until its heap is next
 * collected. The bytes go back to `spare` when the part is done, so a batch
 * of many parts writes each into one of the same two or three blocks.
 */
class PartBytes {
  #bytes: Uint8Array<ArrayBuffer>;
  #at = HEAD_ROOM;

  constructor(
    private readonly spare: Uint8Array<ArrayBuffer>[],
    size: number,
  ) {
    this.#bytes = spare.pop() ?? new Uint8Array(HEAD_ROOM + size);
  }

  write(text: string): void {
    // A UTF-16 unit takes at most three bytes.
    const most = this.#at + text.length * 3;
    if (most > this.#bytes.length) {
      const larger = new Uint8Array(Math.max(most, this.#bytes.length * 2));
      larger.set(this.#bytes.subarray(0, this.#at));
      this.#bytes = larger;
    }
    this.#at += encoder.encodeInto(text, this.#bytes.subarray(this.#at)).written;
  }

  /** The part as it is sent, ended by `]}`. */
  finish(count: number): Part {
    this.write(']}');
    const bytes = this.#bytes;
    const end = this.#at;
    return {
      count,
      body: (head) => {
        const headBytes = encoder.encode(head);
        const start = HEAD_ROOM - headBytes.length;
        if (start < 0) {
          const whole = new Uint8Array(headBytes.length + end - HEAD_ROOM);
          whole.set(headBytes);
          whole.set(bytes.subarray(HEAD_ROOM, end), headBytes.length);
          return whole;
        }
        bytes.set(headBytes, start);
        return bytes.subarray(start, end);
      },
      release: () => this.spare.push(bytes),
    };
  }
}

/**
 * The statements as JSON lists of about `limit` characters each (a longer
 * statement goes alone). Neighbours with the same text go as one entry with a
 * list of value lists: the server prepares the text once and runs it for each
 * list, and the text is written once per part instead of once per row.
 */
async function* batchParts(statements: StatementSequence, limit: number): AsyncGenerator<Part> {
  const spare: Uint8Array<ArrayBuffer>[] = [];
  const sqlTexts = new Map<string, string>();
  const sqlText = (sql: string) => {
    let text = sqlTexts.get(sql);
    if (text === undefined) {
      text = JSON.stringify(wellFormedText(sql));
      sqlTexts.set(sql, text);
    }
    return text;
  };
  let part = new PartBytes(spare, limit);
  part.write('[');
  let size = 0;
  let count = 0;
  let open: string | null = null; // the text of the entry whose list of value lists is open
  const close = () => {
    if (open !== null) part.write(']}');
    open = null;
  };
  // One statement ahead, to know whether the next one shares the text.
  const reading = (
    Symbol.asyncIterator in statements
      ? statements[Symbol.asyncIterator]()
      : statements[Symbol.iterator]()
  ) as AsyncIterator<SqlStatement> | Iterator<SqlStatement>;
  let ahead = await reading.next();
  while (!ahead.done) {
    const { sql, params } = ahead.value;
    ahead = await reading.next();
    const values = valuesText(params ?? []);
    const cost = () => (open === sql ? 0 : sqlText(sql).length + 12) + values.length + 1;
    let added = cost();
    if (count > 0 && size + added > limit) {
      close();
      yield part.finish(count);
      part = new PartBytes(spare, limit);
      part.write('[');
      size = 0;
      count = 0;
      added = cost();
    }
    if (open === sql) {
      part.write(`,${values}`);
    } else {
      close();
      if (!ahead.done && ahead.value.sql === sql) {
        part.write(`${count > 0 ? ',' : ''}{"sql":${sqlText(sql)},"rows":[${values}`);
        open = sql;
      } else {
        part.write(`${count > 0 ? ',' : ''}{"sql":${sqlText(sql)},"params":${values}}`);
      }
    }
    size += added;
    count++;
  }
  close();
  yield part.finish(count);
}

/** Where older versions kept the automatic backup; local storage holds only about 5 MB. */
const OLD_BACKUP_KEY = 'auto-backup';
const BACKUP_DB = 'tarvelo-backups';
const BACKUP_STORE = 'backups';
/** Only the latest automatic backup is kept, under this key. */
const LATEST = 'latest';
/** Long enough for the browser to have taken the download. */
const RELEASE_AFTER_MS = 5000;

/** Talks to the SQL endpoint of the server that served the page. */
export function createWebPlatform(options: WebPlatformOptions = {}): Platform {
  const endpoint = options.baseUrl ? new URL('/api/sql', options.baseUrl).href : '/api/sql';
  const send = options.fetch ?? ((input, init) => fetch(input, init));
  const partChars = options.partChars ?? PART_CHARS;

  async function post(body: string | Uint8Array<ArrayBuffer>): Promise<Reply> {
    let res: Response;
    try {
      res = await send(endpoint, {
        method: 'POST',
        headers: { 'content-type': 'application/json' },
        body,
      });
    } catch {
      // fetch says only "fetch failed" or "Failed to fetch"; say what that means here.
      throw new Error(UNREACHABLE);
    }
    let reply: Reply | null;
    try {
      reply = (await res.json()) as Reply | null;
    } catch {
      throw new Error(`tarvelo-server sent an answer that could not be read (HTTP ${res.status}).`);
    }
    if (!res.ok) {
      const text =
        reply && typeof reply.error === 'string' && reply.error !== ''
          ? reply.error
          : 'Database error';
      throw new Error(text);
    }
    return reply ?? {};
  }

  async function request(body: object): Promise<unknown> {
    return (await post(JSON.stringify(wellFormedValue(body)))).rows;
  }

  /** Parts of a batch go inside one transaction the server holds. */
  const held = {
    async begin() {
      const { transaction } = await post('{"mode":"begin"}');
      if (typeof transaction !== 'string')
        throw new Error('tarvelo-server did not open the transaction.');
      return transaction;
    },
    async part(transaction: string, part: Part) {
      try {
        await post(
          part.body(`{"mode":"batch","transaction":${JSON.stringify(transaction)},"statements":`),
        );
      } finally {
        part.release();
      }
    },
    async commit(transaction: string) {
      await request({ mode: 'commit', transaction });
    },
    async rollback(transaction: string) {
      await request({ mode: 'rollback', transaction });
    },
  };

  const sql: Sql = {
    async execute(query: string, params?: SqlValue[]) {
      await request({ mode: 'run', sql: query, params: params ?? [] });
    },
    async select<T>(query: string, params?: SqlValue[]) {
      return (await request({ mode: 'all', sql: query, params: params ?? [] })) as T[];
    },
    async batch(statements: StatementSequence, options: BatchOptions = {}) {
      await sendBatch(
        batchParts(statements, partChars),
        async (part) => {
          try {
            await post(part.body('{"mode":"batch","statements":'));
          } finally {
            part.release();
          }
        },
        held,
        (part) => part.count,
        statements.length,
        options,
      );
    },
  };

  async function saveFile(name: string, data: FileData, filter: FileFilter) {
    const type = filter.extensions[0] === 'pdf' ? 'application/pdf' : 'text/plain';
    const parts: BlobPart[] =
      typeof data === 'string'
        ? [data]
        : data instanceof Uint8Array
          ? [new Uint8Array(data)]
          : [...data];
    const href = URL.createObjectURL(new Blob(parts, { type }));
    const link = document.createElement('a');
    link.href = href;
    link.download = name;
    link.rel = 'noopener';
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(href), RELEASE_AFTER_MS);
    return name;
  }

  async function openUrl(url: string) {
    if (!isAllowedLink(url)) throw new Error(`Not allowed to open url ${url}`);
    window.open(url, '_blank', 'noopener');
  }

  async function writeAutoBackup(name: string, text: string | readonly string[]) {
    // Each chunk becomes bytes in a task of its own: encoding tens of megabytes
    // at once would hold the page still for as long.
    const parts: Blob[] = [];
    for (const chunk of typeof text === 'string' ? [text] : text) {
      parts.push(new Blob([chunk]));
      await new Promise((resolve) => setTimeout(resolve, 0));
    }
    const file = new Blob(parts, { type: 'application/json' });
    await storeBackup({ name, written_at: new Date().toISOString(), file });
    // Frees what older versions left in the small local storage.
    try {
      localStorage.removeItem(OLD_BACKUP_KEY);
    } catch {
      // storage switched off: nothing was left there either
    }
    return `browser storage (${name})`;
  }

  return { kind: 'web', sql, saveFile, openUrl, writeAutoBackup };
}

/** White space, control and format characters, raw: a handler may cut the link there. */
const SPACE_OR_CONTROL = /[\s\p{Cc}\p{Cf}\p{Zl}\p{Zp}\p{Zs}]/u;

/** The query's field names, decoded; null when one cannot be decoded. */
function fieldNames(query: string): string[] | null {
  try {
    return query
      .split('&')
      .filter((pair) => pair !== '')
      .map((pair) => decodeURIComponent(pair.split('=')[0]).toLowerCase());
  } catch {
    return null;
  }
}

/**
 * The links the desktop host would open, checked the same way: mail, phone
 * and web links only, nothing with raw white space or control characters,
 * and no mail link that asks the mail program to attach a file.
 */
export function isAllowedLink(url: string): boolean {
  if (SPACE_OR_CONTROL.test(url)) return false;
  let parsed: URL;
  try {
    parsed = new URL(url);
  } catch {
    return false;
  }
  const scheme = parsed.protocol.toLowerCase();
  if (scheme === 'http:' || scheme === 'https:') return parsed.hostname !== '';
  if (scheme === 'tel:') return true;
  if (scheme !== 'mailto:') return false;
  const question = url.indexOf('?');
  const names = question < 0 ? [] : fieldNames(url.slice(question + 1).split('#')[0]);
  return names !== null && !names.includes('attach') && !names.includes('attachment');
}

export interface StoredBackup {
  name: string;
  written_at: string;
  file: Blob;
}

function requestDone<T>(request: IDBRequest<T>): Promise<T> {
  return new Promise((resolve, reject) => {
    request.onsuccess = () => resolve(request.result);
    request.onerror = () =>
      reject(request.error ?? new Error('The browser storage refused the request.'));
  });
}

async function openBackups(): Promise<IDBDatabase> {
  if (typeof indexedDB === 'undefined')
    throw new Error('This browser offers no storage for the automatic backup.');
  const open = indexedDB.open(BACKUP_DB, 1);
  open.onupgradeneeded = () => open.result.createObjectStore(BACKUP_STORE);
  return requestDone(open);
}

/**
 * The latest automatic backup, in IndexedDB: its quota is a share of the disk,
 * where local storage holds about 5 MB, and a Blob is kept as a file without
 * ever becoming one long string.
 */
async function storeBackup(backup: StoredBackup): Promise<void> {
  const db = await openBackups();
  try {
    const tx = db.transaction(BACKUP_STORE, 'readwrite');
    tx.objectStore(BACKUP_STORE).put(backup, LATEST);
    await new Promise<void>((resolve, reject) => {
      tx.oncomplete = () => resolve();
      const failed = () =>
        reject(tx.error ?? new Error('The browser storage refused the automatic backup.'));
      tx.onerror = failed;
      tx.onabort = failed;
    });
  } finally {
    db.close();
  }
}

/** The automatic backup the browser keeps, or null when none was written. */
export async function readStoredBackup(): Promise<StoredBackup | null> {
  const db = await openBackups();
  try {
    const found = await requestDone(
      db.transaction(BACKUP_STORE).objectStore(BACKUP_STORE).get(LATEST),
    );
    return (found as StoredBackup | undefined) ?? null;
  } finally {
    db.close();
  }
}
