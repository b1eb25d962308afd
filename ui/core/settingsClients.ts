import { AppError } from './errors';
import { isKnownCurrency, readNumber } from './money';
import { cleanText, EMAIL_PATTERN, newId } from './text';
import { nowIso } from './dates';
import type { ClientRow, InvoiceRow, SettingsRow } from './types';
import { type RowValues, updateRows } from './schema';
import { type TableColumns, TABLES, textLimit } from './fields';
import {
  type DataContext,
  type Statement,
  insertStatement,
  updateStatement,
  ownRow,
  ownRows,
} from './statements';
import {
  ADDRESS_PARTS,
  type AddressPart,
  BANK_PARTS,
  checkParty,
  storedPart,
} from './partyDetails';

/** The settings a caller may change (all but the owner), in the order they are written. */
export const SETTINGS_KEYS = (Object.keys(TABLES.settings.columns) as SettingsColumn[]).filter(
  (key): key is Exclude<SettingsColumn, 'user_id'> => key !== 'user_id',
);

type SettingsColumn = keyof TableColumns<'settings'>;
export type SettingsKey = (typeof SETTINGS_KEYS)[number];

/** Any subset of the accepted keys; other members (`user_id` among them) are ignored. */
export type SettingsInput = { readonly [K in SettingsKey]?: unknown } & {
  readonly user_id?: unknown;
};

export const LOGO_MAX_CHARS = 1500000;

/** The client's own columns: what a client form edits and a save writes. */
type ClientColumn = Exclude<
  keyof TableColumns<'clients'>,
  'id' | 'user_id' | 'created_at' | 'updated_at'
>;

export type ClientInput = { id?: string | null } & { [K in ClientColumn]?: string | null };

export type ClientFields = Pick<ClientRow, ClientColumn>;

export async function getSettings(ctx: DataContext): Promise<SettingsRow> {
  const read = () =>
    ctx.db.select<SettingsRow>('SELECT * FROM settings WHERE user_id = ?', [ctx.userId]);
  const rows = await read();
  if (rows[0]) return rows[0];
  // Two overlapping first reads (the automatic backup runs beside the screens)
  // must not collide on the primary key.
  await ctx.db.execute('INSERT OR IGNORE INTO settings (user_id) VALUES (?)', [ctx.userId]);
  const again = await read();
  return again[0];
}

/** The accepted keys the record holds, in writing order, values unchanged. */
export function pickSettings(record: SettingsInput | null | undefined): Record<string, unknown> {
  const picked: Record<string, unknown> = {};
  if (!record) return picked;
  for (const key of SETTINGS_KEYS) {
    if (Object.prototype.hasOwnProperty.call(record, key) && record[key] !== undefined) {
      picked[key] = record[key];
    }
  }
  return picked;
}

function isWhole(value: unknown): boolean {
  return Number.isInteger(readNumber(value));
}

/**
 * The checks of a settings change, first failure wins; writes nothing. Gives
 * the change with the e-invoice details in their stored form.
 */
export function checkSettings(picked: Record<string, unknown>): Record<string, unknown> {
  const has = (key: SettingsKey) => Object.prototype.hasOwnProperty.call(picked, key);
  if (has('email')) {
    const email = String(picked.email);
    if (email !== '' && !EMAIL_PATTERN.test(email))
      throw new AppError('Business email is not valid.', 'email');
  }
  if (has('default_currency') && !isKnownCurrency(picked.default_currency)) {
    throw new AppError('Unknown currency.');
  }
  if (has('default_tax_rate')) {
    const rate = readNumber(picked.default_tax_rate);
    if (!(rate >= 0 && rate <= 100))
      throw new AppError('Tax rate must be between 0 and 100.', 'default_tax_rate');
  }
  const wholeNumbers: [SettingsKey, number][] = [
    ['next_invoice_no', 1],
    ['next_quote_no', 1],
    ['next_credit_no', 1],
    ['default_due_days', 0],
  ];
  for (const [key, least] of wholeNumbers) {
    if (has(key) && !(isWhole(picked[key]) && readNumber(picked[key]) >= least)) {
      throw new AppError('Please enter a whole number.', key);
    }
  }
  if (has('logo') && String(picked.logo).length > LOGO_MAX_CHARS) {
    throw new AppError('Logo is too large. Please use an image under 1 MB.');
  }
  if (
    has('einvoice_syntax') &&
    picked.einvoice_syntax !== 'cii' &&
    picked.einvoice_syntax !== 'ubl'
  ) {
    throw new AppError('Unknown e-invoice format.', 'einvoice_syntax');
  }
  const given = [...ADDRESS_PARTS, ...BANK_PARTS].filter(has);
  return {
    ...picked,
    ...checkParty(picked, given, 'Business'),
    ...(has('einvoice_in_pdf')
      ? { einvoice_in_pdf: picked.einvoice_in_pdf && picked.einvoice_in_pdf !== '0' ? 1 : 0 }
      : {}),
  };
}

/** The one UPDATE of a checked settings change, or nothing when no key was given. */
export function settingsUpdate(
  ctx: DataContext,
  picked: Record<string, unknown>,
): Statement | null {
  if (Object.keys(picked).length === 0) return null;
  return updateStatement('settings', picked, 'user_id = ?', [ctx.userId]);
}

export async function saveSettings(ctx: DataContext, record: SettingsInput): Promise<SettingsRow> {
  const picked = checkSettings(pickSettings(record));
  await getSettings(ctx);
  await updateRows(ctx.db, 'settings', picked as RowValues, 'user_id = ?', [ctx.userId]);
  return getSettings(ctx);
}

type BusinessCopy = Extract<keyof InvoiceRow, `biz_${string}`>;
const BUSINESS_COPIES = Object.keys(TABLES.invoices.columns).filter((column) =>
  column.startsWith('biz_'),
) as BusinessCopy[];

/**
 * The business details a new document copies from the settings of the moment:
 * each `biz_` column from the settings column of the same name (the name
 * from `business_name`).
 */
export function businessFields(settings: SettingsRow): Pick<InvoiceRow, BusinessCopy> {
  const own = (column: BusinessCopy) =>
    column === 'biz_name' ? 'business_name' : (column.slice(4) as keyof SettingsRow);
  return Object.fromEntries(
    BUSINESS_COPIES.map((column) => [column, settings[own(column)]]),
  ) as Pick<InvoiceRow, BusinessCopy>;
}

export async function listClients(ctx: DataContext): Promise<ClientRow[]> {
  return ownRows(ctx, 'clients', 'name COLLATE NOCASE ASC');
}

export async function getClient(
  ctx: DataContext,
  id: string | null | undefined,
): Promise<ClientRow | null> {
  return ownRow(ctx, 'clients', id);
}

export function validateClient(input: ClientInput): ClientFields {
  const limit = (column: ClientColumn) => textLimit('clients', column);
  const name = cleanText(input.name, limit('name'));
  if (name.length < 2) throw new AppError('Client name is required.', 'name');
  const email = cleanText(input.email, limit('email'));
  if (email !== '' && !EMAIL_PATTERN.test(email))
    throw new AppError('Client email is not valid.', 'email');
  return {
    name,
    company: cleanText(input.company, limit('company')),
    email,
    address: cleanText(input.address, limit('address')),
    phone: cleanText(input.phone, limit('phone')),
    ...checkParty(input, ADDRESS_PARTS, 'Client'),
    buyer_reference: storedPart('buyer_reference', input.buyer_reference),
  };
}

/** The structured parts a document copies from a client, as it copies the older details. */
export function clientParts(
  client: Pick<ClientRow, AddressPart>,
): Pick<InvoiceRow, `client_${AddressPart}`> {
  return Object.fromEntries(ADDRESS_PARTS.map((part) => [`client_${part}`, client[part]])) as Pick<
    InvoiceRow,
    `client_${AddressPart}`
  >;
}

export async function saveClient(ctx: DataContext, input: ClientInput): Promise<ClientRow> {
  const fields = validateClient(input);
  const now = nowIso();
  if (input.id) {
    const existing = await getClient(ctx, input.id);
    if (!existing) throw new AppError('Client not found.');
    const update = updateStatement(
      'clients',
      { ...fields, updated_at: now },
      'id = ? AND user_id = ?',
      [existing.id, ctx.userId],
    );
    await ctx.db.execute(update.sql, update.params);
    return (await getClient(ctx, existing.id)) as ClientRow;
  }
  const id = newId();
  const insert = insertStatement('clients', {
    id,
    user_id: ctx.userId,
    ...fields,
    created_at: now,
    updated_at: now,
  });
  await ctx.db.execute(insert.sql, insert.params);
  return (await getClient(ctx, id)) as ClientRow;
}

/** Documents keep their own copy of the client's details; only the link goes. */
export async function deleteClient(ctx: DataContext, id: string): Promise<void> {
  await ctx.db.batch([
    {
      sql: 'UPDATE invoices SET client_id = NULL WHERE user_id = ? AND client_id = ?',
      params: [ctx.userId, id],
    },
    { sql: 'DELETE FROM clients WHERE id = ? AND user_id = ?', params: [id, ctx.userId] },
  ]);
}

/** The first client of the account with this name and e-mail, ASCII case ignored. */
export async function findClientByNameEmail(
  ctx: DataContext,
  name: string,
  email: string,
): Promise<ClientRow | null> {
  const rows = await ctx.db.select<ClientRow>(
    'SELECT * FROM clients WHERE user_id = ? AND name = ? COLLATE NOCASE AND email = ? COLLATE NOCASE ORDER BY created_at, id LIMIT 1',
    [ctx.userId, name, email],
  );
  return rows[0] ?? null;
}
