/** A value bound to a "?" placeholder; flags travel as 1 and 0, never as booleans. */
export type SqlValue = string | number | null;

/** One statement of an all-or-nothing batch. */
export interface SqlStatement {
  sql: string;
  params?: SqlValue[];
}

/**
 * The statements of a batch in order, `length` of them: a list, or statements
 * made one by one as they are sent, so that a restore's tens of thousands of
 * rows never sit in the page as statements all at once; made asynchronously
 * when they come from a file read again as the batch goes.
 */
export type StatementSequence = (Iterable<SqlStatement> | AsyncIterable<SqlStatement>) & {
  readonly length: number;
};

export interface BatchOptions {
  /** Told how many of the statements have been sent, for a batch that takes a while. */
  onProgress?: (sent: number, total: number) => void;
}

/** The database as every service holds it (`db`). */
export interface Sql {
  /** Runs one statement; row counts and inserted ids are not passed on. */
  execute(sql: string, params?: SqlValue[]): Promise<void>;
  /** Runs one query and resolves with its rows keyed by column name. */
  select<T = Record<string, unknown>>(sql: string, params?: SqlValue[]): Promise<T[]>;
  /** Runs the statements in order in one transaction: all take effect or none. */
  batch(statements: StatementSequence, options?: BatchOptions): Promise<void>;
}

/** One file-type choice of the save dialog, e.g. { name: 'PDF', extensions: ['pdf'] }. */
export interface FileFilter {
  name: string;
  extensions: string[];
}

/** A file's content: bytes, one text, or a text in parts written one after another. */
export type FileData = string | Uint8Array | readonly string[];

export type PlatformKind = 'desktop' | 'web';

export interface Platform {
  /** Informational only; nothing branches on it. */
  kind: PlatformKind;
  sql: Sql;
  /**
   * Resolves with the saved path (desktop) or the name (web); null when the user cancelled.
   * A list of texts is one file written in parts, for files too large to be one string.
   */
  saveFile(name: string, data: FileData, filter: FileFilter): Promise<string | null>;
  openUrl(url: string): Promise<void>;
  /** Resolves with where the backup went; rejects with the reason when it could not be stored. */
  writeAutoBackup(name: string, text: string | readonly string[]): Promise<string | null>;
}

/** The command channel the desktop host defines before any page script runs. */
export interface HostInternals {
  invoke(
    command: string,
    args?: unknown,
    options?: { headers?: Record<string, string> },
  ): Promise<unknown>;
}
