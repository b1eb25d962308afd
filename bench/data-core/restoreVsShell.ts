// A restore against the plainest way SQLite takes the same rows: the sqlite3
// shell reading them as literal INSERT statements from a .sql file, in one
// transaction, with the service's journal settings and foreign keys on. The
// first pair fills an empty account, so neither pays for deleting rows; the
// second replaces a full one, the shell running importData's own statements.
import { execFile } from 'node:child_process';
import { writeFile } from 'node:fs/promises';
import { dirname, join } from 'node:path';
import { promisify } from 'node:util';
import { DataService } from '../../ui/core/dataService';
import type { BackupDocument } from '../../ui/core/backup';
import { TABLE_COLUMNS, type TableName } from '../../ui/core/schema';
import { newId } from '../../ui/core/text';
import { nowIso } from '../../ui/core/dates';
import type { Sql, SqlStatement } from '../../ui/platform/types';
import { type Side, timed } from '../lib/timing';

const run = promisify(execFile);

/** The backup's row lists by table, parents before the rows that refer to them. */
const MEMBER_TABLES: readonly (readonly [string, TableName])[] = [
  ['clients', 'clients'],
  ['invoices', 'invoices'],
  ['items', 'invoice_items'],
  ['payments', 'payments'],
  ['saved_items', 'saved_items'],
  ['recurring_schedules', 'recurring_schedules'],
  ['recurring_items', 'recurring_items'],
  ['recurring_made', 'recurring_made'],
  ['reminders', 'reminders'],
];

/** The service's journal settings and foreign keys, for the shell. */
const SHELL_SETTINGS = [
  'PRAGMA journal_mode = WAL;',
  'PRAGMA synchronous = NORMAL;',
  'PRAGMA foreign_keys = ON;',
];

function literal(value: unknown): string {
  if (value === null || value === undefined) return 'NULL';
  if (typeof value === 'number') return Number.isFinite(value) ? String(value) : 'NULL';
  if (typeof value === 'boolean') return value ? '1' : '0';
  return `'${String(value).replaceAll("'", "''")}'`;
}

/** The rows of `doc` as one transaction of INSERTs for the account `userId`. */
function insertScript(doc: BackupDocument, userId: string): string {
  const lines = [...SHELL_SETTINGS, 'BEGIN;'];
  const members = doc as unknown as Record<string, Record<string, unknown>[] | undefined>;
  for (const [member, table] of MEMBER_TABLES) {
    const columns = TABLE_COLUMNS[table];
    const head = `INSERT INTO ${table} (${columns.join(', ')}) VALUES (`;
    for (const row of members[member] ?? []) {
      const values = columns.map((c) => literal(c === 'user_id' ? userId : row[c]));
      lines.push(`${head}${values.join(', ')});`);
    }
  }
  lines.push('COMMIT;');
  return `${lines.join('\n')}\n`;
}

/** The statements as one transaction of literal SQL, as the shell reads them. */
function literalScript(statements: readonly SqlStatement[]): string {
  const lines = [...SHELL_SETTINGS, 'BEGIN;'];
  for (const { sql, params = [] } of statements) {
    const pieces = sql.split('?');
    if (pieces.length !== params.length + 1) throw new Error(`cannot write out: ${sql}`);
    lines.push(
      `${pieces.map((piece, i) => (i === 0 ? piece : literal(params[i - 1]) + piece)).join('')};`,
    );
  }
  lines.push('COMMIT;');
  return `${lines.join('\n')}\n`;
}

/** The shell's account row and its settings, as SQL text. */
function shellAccount(owner: string): string {
  return (
    `INSERT INTO users (id, email, name, password_hash, recovery_hash, created_at) ` +
    `VALUES ('${owner}', 'shell@example.com', 'Shell', 'x', 'x', '${nowIso()}');\n` +
    `INSERT INTO settings (user_id) VALUES ('${owner}');\n`
  );
}

async function addAccount(sql: Sql, id: string): Promise<void> {
  await sql.execute(
    'INSERT INTO users (id, email, name, password_hash, recovery_hash, created_at) VALUES (?, ?, ?, ?, ?, ?)',
    [id, `${id}@example.com`, 'Restore', 'x', 'x', nowIso()],
  );
  await sql.execute('INSERT INTO settings (user_id) VALUES (?)', [id]);
}

let fresh = 0;

/**
 * Removes an account that holds a restored backup: its rows go through the
 * restore's own deletions (a restore of the same file emptied), one statement
 * at a time, before the account row. Deleting the account row alone makes
 * one statement of every cascade, which on a loaded machine runs past the
 * service's 30 s limit for a statement.
 */
async function dropAccount(sql: Sql, id: string, doc: BackupDocument): Promise<void> {
  const emptied = Object.fromEntries(
    Object.entries(doc).map(([member, value]) => [member, Array.isArray(value) ? [] : value]),
  );
  await new DataService(sql, id).importData(emptied);
  await sql.execute('DELETE FROM users WHERE id = ?', [id]);
}

/**
 * `importData` of `doc` into a new account on the server, and the shell
 * running `script` on a new database of the same schema holding the account
 * `owner`. With `full` each side first does the same once, untimed, so that
 * the timed run replaces rows already there. Making and removing the accounts
 * and databases is not timed.
 */
function sides(
  sql: Sql,
  schema: string,
  owner: string,
  script: string,
  doc: BackupDocument,
  full: boolean,
): { restore: Side; shell: Side } {
  const restore: Side = async (reps) => {
    const times: number[] = [];
    for (let i = 0; i < reps; i++) {
      const id = newId();
      await addAccount(sql, id);
      const repo = new DataService(sql, id);
      if (full) await repo.importData(doc);
      times.push((await timed(() => repo.importData(doc)))[0]);
      await dropAccount(sql, id, doc);
    }
    return times;
  };

  const shell: Side = async (reps) => {
    const times: number[] = [];
    for (let i = 0; i < reps; i++) {
      const db = join(dirname(script), `shell-${fresh++}.db`);
      await runScript(db, `${schema}\n${shellAccount(owner)}`);
      if (full) await runScript(db, null, script);
      times.push((await timed(() => runScript(db, null, script)))[0]);
      await run('rm', ['-f', db, `${db}-wal`, `${db}-shm`]);
    }
    return times;
  };
  return { restore, shell };
}

/** The statements importData sends for `doc` into the account `owner`, kept instead of run. */
async function importStatements(
  sql: Sql,
  owner: string,
  doc: BackupDocument,
): Promise<SqlStatement[]> {
  const recorded: SqlStatement[] = [];
  const recording: Sql = {
    ...sql,
    batch: async (statements) => {
      for await (const statement of statements) recorded.push(statement);
    },
  };
  await new DataService(recording, owner).importData(doc);
  return recorded;
}

/**
 * A restore that replaces a whole account: `importData` of `doc` into an
 * account that already holds it (every row deleted, then inserted), against
 * the shell running the statements importData sends (the same DELETEs, the
 * settings UPDATE and the INSERTs) on a database holding the same rows.
 */
export async function replaceVsShell(
  sql: Sql,
  schemaFrom: string,
  dir: string,
  doc: BackupDocument,
): Promise<{ restore: Side; shell: Side }> {
  const schema = (await run('sqlite3', [schemaFrom, '.schema'], { maxBuffer: 1 << 26 })).stdout;
  const owner = newId();
  await addAccount(sql, owner);
  const script = join(dir, 'replace-rows.sql');
  await writeFile(script, literalScript(await importStatements(sql, owner, doc)));
  await sql.execute('DELETE FROM users WHERE id = ?', [owner]);
  return sides(sql, schema, owner, script, doc, true);
}

export interface RestoreVsShell {
  restore: Side;
  shell: Side;
  scriptBytes: number;
}

/** The two sides filling an empty account: the shell runs the file's rows as INSERTs. */
export async function restoreVsShell(
  sql: Sql,
  schemaFrom: string,
  dir: string,
  doc: BackupDocument,
): Promise<RestoreVsShell> {
  const schema = (await run('sqlite3', [schemaFrom, '.schema'], { maxBuffer: 1 << 26 })).stdout;
  const owner = newId();
  const script = join(dir, 'restore-rows.sql');
  const text = insertScript(doc, owner);
  await writeFile(script, text);
  return { ...sides(sql, schema, owner, script, doc, false), scriptBytes: Buffer.byteLength(text) };
}

/** Runs SQL text, or a file read by the shell itself, and fails on any error. */
async function runScript(db: string, text: string | null, file?: string): Promise<void> {
  const args = ['-bail', db];
  if (file) args.push(`.read ${file}`);
  await new Promise<void>((resolve, reject) => {
    const child = execFile('sqlite3', args, { maxBuffer: 1 << 26 }, (error, _out, err) => {
      if (error || err.trim()) reject(new Error(`sqlite3: ${err || String(error)}`));
      else resolve();
    });
    if (text !== null) child.stdin?.end(text);
    else child.stdin?.end();
  });
}
