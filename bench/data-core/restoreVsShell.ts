// A restore against the plainest way SQLite takes the same rows: the sqlite3
// shell reading them as literal INSERT statements from a .sql file, in one
// transaction, with the service's journal settings and foreign keys on. Both
// sides fill an empty account, so neither pays for deleting the other's rows.
import { execFile } from 'node:child_process';
import { writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { DataService } from '../../ui/core/dataService';
import type { BackupDocument } from '../../ui/core/backup';
import { TABLE_COLUMNS, type TableName } from '../../ui/core/schema';
import { newId } from '../../ui/core/text';
import { nowIso } from '../../ui/core/dates';
import type { Sql } from '../../ui/platform/types';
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

function literal(value: unknown): string {
  if (value === null || value === undefined) return 'NULL';
  if (typeof value === 'number') return Number.isFinite(value) ? String(value) : 'NULL';
  if (typeof value === 'boolean') return value ? '1' : '0';
  return `'${String(value).replaceAll("'", "''")}'`;
}

/** The rows of `doc` as one transaction of INSERTs for the account `userId`. */
function insertScript(doc: BackupDocument, userId: string): string {
  const lines = [
    'PRAGMA journal_mode = WAL;',
    'PRAGMA synchronous = NORMAL;',
    'PRAGMA foreign_keys = ON;',
    'BEGIN;',
  ];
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

export interface RestoreVsShell {
  restore: Side;
  shell: Side;
  scriptBytes: number;
}

/**
 * The two sides: `importData` of `doc` into a new empty account on the
 * server, and the shell running the same rows into a new database of the
 * same schema. Making and removing the accounts and databases is not timed.
 */
export async function restoreVsShell(
  sql: Sql,
  schemaFrom: string,
  dir: string,
  doc: BackupDocument,
): Promise<RestoreVsShell> {
  const schema = (await run('sqlite3', [schemaFrom, '.schema'], { maxBuffer: 1 << 26 })).stdout;
  const owner = newId();
  const userRow =
    `INSERT INTO users (id, email, name, password_hash, recovery_hash, created_at) ` +
    `VALUES ('${owner}', 'shell@example.com', 'Shell', 'x', 'x', '${nowIso()}');\n` +
    `INSERT INTO settings (user_id) VALUES ('${owner}');\n`;
  const script = join(dir, 'restore-rows.sql');
  const text = insertScript(doc, owner);
  await writeFile(script, text);
  let fresh = 0;

  const restore: Side = async (reps) => {
    const times: number[] = [];
    for (let i = 0; i < reps; i++) {
      const id = newId();
      await sql.execute(
        'INSERT INTO users (id, email, name, password_hash, recovery_hash, created_at) VALUES (?, ?, ?, ?, ?, ?)',
        [id, `${id}@example.com`, 'Restore', 'x', 'x', nowIso()],
      );
      await sql.execute('INSERT INTO settings (user_id) VALUES (?)', [id]);
      times.push((await timed(() => new DataService(sql, id).importData(doc)))[0]);
      await sql.execute('DELETE FROM users WHERE id = ?', [id]);
    }
    return times;
  };

  const shell: Side = async (reps) => {
    const times: number[] = [];
    for (let i = 0; i < reps; i++) {
      const db = join(dir, `shell-${fresh++}.db`);
      await runScript(db, `${schema}\n${userRow}`);
      times.push((await timed(() => runScript(db, null, script)))[0]);
      await run('rm', ['-f', db, `${db}-wal`, `${db}-shm`]);
    }
    return times;
  };
  return { restore, shell, scriptBytes: Buffer.byteLength(text) };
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
