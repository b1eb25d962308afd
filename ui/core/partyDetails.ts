// The structured details of a seller or a buyer that an e-invoice needs:
// address parts, VAT identifier, electronic address and bank account. Each is
// optional; a given one is checked and stored in one normal form, so the
// files made from it later need no second cleaning.
import { AppError } from './errors';
import { countryName, isCountryCode } from './countries';
import { cleanText, EMAIL_PATTERN } from './text';
import { ADDRESS_COLUMNS, BANK_COLUMNS, textLimit } from './fields';

/** Address parts kept by the business, a client and each document for both sides. */
export type AddressPart = keyof typeof ADDRESS_COLUMNS;
export const ADDRESS_PARTS = Object.keys(ADDRESS_COLUMNS) as AddressPart[];
export type AddressParts = Record<AddressPart, string>;

export type BankPart = keyof typeof BANK_COLUMNS;
export const BANK_PARTS = Object.keys(BANK_COLUMNS) as BankPart[];
export type BankParts = Record<BankPart, string>;

/** The address parts a row keeps under a prefix (`client_street`, ...), by their own names. */
export function partsOf<T>(
  row: { readonly [column: string]: T },
  prefix: string,
): Record<AddressPart, T> {
  return Object.fromEntries(ADDRESS_PARTS.map((part) => [part, row[prefix + part]])) as Record<
    AddressPart,
    T
  >;
}

/** Every address part left blank under a prefix, as a form left empty stores them. */
export function blankParts<P extends string>(prefix: P): Record<`${P}${AddressPart}`, string> {
  return Object.fromEntries(ADDRESS_PARTS.map((part) => [prefix + part, ''])) as Record<
    `${P}${AddressPart}`,
    string
  >;
}

/** A document's e-invoice columns all blank: both parties and the references. */
export const BLANK_DOCUMENT_PARTIES = Object.freeze({
  ...blankParts('biz_'),
  biz_iban: '',
  biz_bic: '',
  biz_account_name: '',
  ...blankParts('client_'),
  buyer_reference: '',
  order_reference: '',
});

const LIMITS: Record<AddressPart | BankPart | 'buyer_reference' | 'order_reference', number> = {
  ...Object.fromEntries(
    Object.entries({ ...ADDRESS_COLUMNS, ...BANK_COLUMNS }).map(([part, col]) => [part, col.max]),
  ),
  buyer_reference: textLimit('invoices', 'buyer_reference'),
  order_reference: textLimit('invoices', 'order_reference'),
} as Record<AddressPart | BankPart | 'buyer_reference' | 'order_reference', number>;

/** Upper case without spaces: the form banks and tax offices compare. */
function compact(value: unknown, dropped: RegExp): string {
  return cleanText(value, 200).replace(dropped, '').toUpperCase();
}

export function compactIban(value: unknown): string {
  return compact(value, /\s/g);
}

/** An IBAN passes when its check digits hold: moved to the end, the whole reads as 1 modulo 97. */
export function ibanValid(iban: string): boolean {
  if (!/^[A-Z]{2}[0-9]{2}[A-Z0-9]{11,30}$/.test(iban)) return false;
  const moved = iban.slice(4) + iban.slice(0, 4);
  let rest = 0;
  for (const ch of moved) {
    const digits = /[0-9]/.test(ch) ? ch : String(ch.charCodeAt(0) - 55);
    for (const d of digits) rest = (rest * 10 + Number(d)) % 97;
  }
  return rest === 1;
}

/** Groups of four, the way an IBAN is printed and read aloud. */
export function groupIban(iban: string): string {
  return compactIban(iban).replace(/(.{4})(?=.)/g, '$1 ');
}

/** Bank, country and location codes, with an optional branch. */
export function bicValid(bic: string): boolean {
  return /^[A-Z]{4}[A-Z]{2}[A-Z0-9]{2}([A-Z0-9]{3})?$/.test(bic);
}

/** Spaces, dots and dashes are only how people group the characters. */
export function compactVatId(value: unknown): string {
  return compact(value, /[\s.-]/g);
}

/** Lightly: two letters of a country, then letters and digits. The tax office's own check comes later. */
export function vatIdValid(vatId: string): boolean {
  return /^[A-Z]{2}[A-Z0-9]{2,28}$/.test(vatId);
}

export type PartyField = AddressPart | BankPart;

/** The refusal for a field, or null when the stored form is fine (empty always is). */
function refusal(field: PartyField, stored: string, who: string): string | null {
  if (stored === '') return null;
  switch (field) {
    case 'country':
      return isCountryCode(stored) ? null : 'Please choose a country from the list.';
    case 'vat_id':
      return vatIdValid(stored)
        ? null
        : `${who} VAT number must start with its country's two letters, such as DE123456789.`;
    case 'electronic_address':
      return EMAIL_PATTERN.test(stored)
        ? null
        : `${who} electronic address is not a valid e-mail address.`;
    case 'iban':
      return ibanValid(stored) ? null : 'IBAN is not valid. Please check it for a typing error.';
    case 'bic':
      return bicValid(stored)
        ? null
        : 'BIC must have 8 or 11 letters and digits, such as DEUTDEFF.';
    default:
      return null;
  }
}

function normalPart(
  field: PartyField | 'buyer_reference' | 'order_reference',
  value: unknown,
): string {
  if (field === 'iban' || field === 'bic' || field === 'country') return compactIban(value);
  if (field === 'vat_id') return compactVatId(value);
  return cleanText(value, LIMITS[field]);
}

/**
 * The form a field is stored in: codes upper case and compact, texts trimmed
 * and cut. For copies of details already checked, which are not checked again.
 */
export function storedPart(
  field: PartyField | 'buyer_reference' | 'order_reference',
  value: unknown,
): string {
  return normalPart(field, value).slice(0, LIMITS[field]);
}

/**
 * The given fields in their stored form, or the refusal of the first one that
 * is not right. `who` starts the messages ("Business", "Client"); the error
 * names `prefix` + field, so a form can point at it.
 */
export function checkParty<F extends PartyField>(
  record: Partial<Record<F, unknown>>,
  fields: readonly F[],
  who: string,
  prefix = '',
): Record<F, string> {
  const checked = {} as Record<F, string>;
  for (const field of fields) {
    // Codes are checked whole (their patterns bound their length): a cut one would be another code.
    const stored = normalPart(field, record[field]);
    const message = refusal(field, stored, who);
    if (message) throw new AppError(message, prefix + field);
    checked[field] = stored;
  }
  return checked;
}

/** Categories that say why no VAT is charged, and so carry a reason. */
export const REASON_CATEGORIES = ['E', 'AE', 'K', 'G', 'O'] as const;

export function needsExemptionReason(category: string | null | undefined): boolean {
  return (REASON_CATEGORIES as readonly string[]).includes(category ?? '');
}

/** The reason the editor offers when a category is chosen; the person may change it. */
export const DEFAULT_EXEMPTION_REASONS: Readonly<Record<string, string>> = {
  AE: 'Reverse charge',
  K: 'Intra-community supply',
  G: 'Export outside the EU',
  O: 'Not subject to VAT',
};

/** The reason as stored: kept only where the category needs one. */
export function storedExemptionReason(category: string, reason: unknown): string {
  return needsExemptionReason(category) ? cleanText(reason, 200) : '';
}

/** An address as it is written on paper: street, then post code and city, then the country's name. */
export function composedAddress(
  parts: Pick<AddressParts, 'street' | 'post_code' | 'city' | 'country'>,
): string {
  const lines = [
    parts.street,
    [parts.post_code, parts.city].filter((p) => p).join(' '),
    countryName(parts.country) || parts.country,
  ];
  return lines.filter((line) => line).join('\n');
}

/**
 * The address a document, statement or preview shows: the free-text one as
 * typed; when there is none, the structured parts under `prefix` composed as
 * an address is written.
 */
export function shownAddress(
  typed: string,
  row: object,
  prefix: '' | 'biz_' | 'client_' = '',
): string {
  if (typed.trim() !== '') return typed;
  const part = (name: string) => String((row as Record<string, unknown>)[prefix + name] ?? '');
  return composedAddress({
    street: part('street'),
    post_code: part('post_code'),
    city: part('city'),
    country: part('country'),
  });
}
