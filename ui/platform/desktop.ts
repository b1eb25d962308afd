import { PART_CHARS, groupsWithin, sendBatch } from './batchParts';
import type {
  BatchOptions,
  FileData,
  FileFilter,
  HostInternals,
  Platform,
  Sql,
  SqlValue,
  StatementSequence,
} from './types';
import { wellFormedValue } from './wellFormed';

const DB = 'sqlite:invoice-generator.db';
/** The host's code for the per-user application-data folder. */
const APP_DATA = 14;
const BACKUP_DIR = 'backups';

/**
 * The automatic backup's name carries the account e-mail, which may hold a
 * separator; it must stay one file inside the backups folder.
 */
function backupFileName(name: string): string {
  return name.replace(/[/\\]/g, '_');
}

function writeHeaders(path: string, options?: object): Record<string, string> {
  // Percent-encoded so that spaces and non-ASCII survive the header transport.
  const headers: Record<string, string> = { path: encodeURIComponent(path) };
  if (options) headers.options = JSON.stringify(options);
  return headers;
}

interface HostStatement {
  query: string;
  values: SqlValue[];
}

/**
 * About the statement's length as message text, without writing it out: the
 * channel turns each message into JSON text once, and a restore should not
 * pay for that twice. Escapes may make the text longer; the part size leaves
 * room for that.
 */
function messageSize(s: HostStatement): number {
  let size = s.query.length + 24;
  for (const v of s.values) size += (typeof v === 'string' ? v.length : 24) + 3;
  return size;
}

/** The statements as the channel names their members, one at a time as they are sent. */
async function* hostStatements(statements: StatementSequence): AsyncGenerator<HostStatement> {
  for await (const s of statements) yield { query: s.sql, values: s.params ?? [] };
}

export interface DesktopPlatformOptions {
  /** Statement text (in UTF-16 units) above which a batch goes in parts; tests make it small. */
  partChars?: number;
}

/** Opens the database through the host and switches it to WAL journalling. */
export async function createDesktopPlatform(
  host: HostInternals,
  platformOptions: DesktopPlatformOptions = {},
): Promise<Platform> {
  const partChars = platformOptions.partChars ?? PART_CHARS;
  const invoke: HostInternals['invoke'] = (cmd, args, options) =>
    host.invoke(cmd, wellFormedValue(args), options);

  await invoke('plugin:sql|load', { db: DB });
  await invoke('plugin:sql|execute', { db: DB, query: 'PRAGMA journal_mode = WAL', values: [] });
  await invoke('plugin:sql|execute', { db: DB, query: 'PRAGMA synchronous = NORMAL', values: [] });

  /** Parts of a batch too large for one message go inside one transaction the host holds. */
  const held = {
    async begin() {
      return (await invoke('plugin:sql|begin', { db: DB })) as string;
    },
    async part(transaction: string, statements: HostStatement[]) {
      await invoke('plugin:sql|batch', { db: DB, transaction, statements });
    },
    async commit(transaction: string) {
      await invoke('plugin:sql|commit', { db: DB, transaction });
    },
    async rollback(transaction: string) {
      await invoke('plugin:sql|rollback', { db: DB, transaction });
    },
  };

  const sql: Sql = {
    async execute(query: string, params?: SqlValue[]) {
      await invoke('plugin:sql|execute', { db: DB, query, values: params ?? [] });
    },
    async select<T>(query: string, params?: SqlValue[]) {
      return (await invoke('plugin:sql|select', { db: DB, query, values: params ?? [] })) as T[];
    },
    async batch(statements: StatementSequence, options?: BatchOptions) {
      await sendBatch(
        groupsWithin(hostStatements(statements), partChars, messageSize),
        async (part) => {
          await invoke('plugin:sql|batch', { db: DB, statements: part });
        },
        held,
        (part) => part.length,
        statements.length,
        options,
      );
    },
  };

  /**
   * Replaces the file with the data; a text in parts goes as one write per
   * part, each appended to the last, so no message holds the whole file.
   */
  async function writeData(path: string, data: FileData, options?: { baseDir: number }) {
    if (data instanceof Uint8Array) {
      await invoke('plugin:fs|write_file', data, { headers: writeHeaders(path, options) });
      return;
    }
    const parts = typeof data === 'string' ? [data] : data.length > 0 ? data : [''];
    for (const [index, part] of parts.entries()) {
      const append = index > 0 ? { append: true } : {};
      await invoke('plugin:fs|write_text_file', new TextEncoder().encode(part), {
        headers: writeHeaders(path, options || index > 0 ? { ...options, ...append } : undefined),
      });
    }
  }

  async function saveFile(name: string, data: FileData, filter: FileFilter) {
    const chosen = (await invoke('plugin:dialog|save', {
      options: { defaultPath: name, filters: [filter] },
    })) as string | null;
    if (!chosen) return null;
    // No write options on the first write: an existing file is replaced.
    await writeData(chosen, data);
    return chosen;
  }

  async function openUrl(url: string) {
    await invoke('plugin:opener|open_url', { url });
  }

  async function writeAutoBackup(name: string, text: string | readonly string[]) {
    const file = backupFileName(name);
    await invoke('plugin:fs|mkdir', {
      path: BACKUP_DIR,
      options: { baseDir: APP_DATA, recursive: true },
    });
    await writeData(`${BACKUP_DIR}/${file}`, text, { baseDir: APP_DATA });
    const dir = (await invoke('plugin:path|resolve_directory', { directory: APP_DATA })) as string;
    return (await invoke('plugin:path|join', { paths: [dir, BACKUP_DIR, file] })) as string;
  }

  return { kind: 'desktop', sql, saveFile, openUrl, writeAutoBackup };
}
