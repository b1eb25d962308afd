// Every table's columns, written once. The CREATE and ALTER statements of each
// schema version, the column guards, the column defaults, the row types, the
// list's columns, the text limits, what a document save writes and what a new
// document starts with are all read from here; a new column is one entry here
// (with the version that adds it) and that version in MIGRATIONS.

import { NAME_MAX } from './text';

/** What the program knows of a column beyond its declaration. */
export interface ColumnTraits {
  /** The schema version that added the column; 1 when absent. */
  readonly since?: number;
  /** The length a saved text is kept to. */
  readonly max?: number;
  /** The document lists read it, at this place among their columns (read on `invoices` only). */
  readonly list?: number;
  /** A document save writes it from what the editor holds (read on `invoices` only). */
  readonly save?: true;
}

/** A column as SQLite declares it; `T` is the value a row holds in it. */
export interface Column<T = unknown> extends ColumnTraits {
  readonly decl: string;
  /** Never set: carries the row value's type to RowOf. */
  readonly value?: T;
}

export type Columns = Readonly<Record<string, Column>>;

/** The row a table's columns make, in table order. */
export type RowOf<C extends Columns> = {
  -readonly [K in keyof C]: C[K] extends Column<infer T> ? T : never;
};

/** The names of the columns that have one trait. */
export type ColumnsWith<C extends Columns, Trait extends keyof ColumnTraits> = {
  [K in keyof C]: C[K] extends Required<Pick<ColumnTraits, Trait>> ? K : never;
}[keyof C] &
  string;

/** A column of values of type T. */
function column<T>() {
  return <const O extends ColumnTraits = object>(decl: string, traits?: O) =>
    ({ decl, ...traits }) as Column<T> & O;
}

const TEXT_EMPTY = "TEXT NOT NULL DEFAULT ''";
const textColumn = column<string>();
const numberColumn = column<number>();
const nullableText = column<string | null>();
/** Text, empty by default. */
const text = <const O extends ColumnTraits = object>(traits?: O) => textColumn(TEXT_EMPTY, traits);
const required = <const O extends ColumnTraits = object>(traits?: O) =>
  textColumn('TEXT NOT NULL', traits);
const money = <const O extends ColumnTraits = object>(traits?: O) =>
  numberColumn('REAL NOT NULL DEFAULT 0', traits);
const primaryKey = <const O extends ColumnTraits = object>(traits?: O) =>
  textColumn('TEXT PRIMARY KEY', traits);
const owner = <const O extends ColumnTraits = object>(traits?: O) =>
  textColumn('TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE', traits);

export type DocType = 'invoice' | 'quotation' | 'credit_note';
export type DocState = 'Draft' | 'Sent';
export type DiscountType = 'percent' | 'amount';
export type EInvoiceSyntax = 'cii' | 'ubl';
export type ReminderTemplate = 'first' | 'second' | 'final';
export type ReminderChannel = 'email' | 'whatsapp';
export type Frequency = 'day' | 'week' | 'month' | 'year';
export type EndKind = 'never' | 'count' | 'date';

/** The looks a document prints in, with the names the screens give them; the first is the default. */
export const TEMPLATES = [
  ['classic', 'Classic'],
  ['modern', 'Modern'],
  ['minimal', 'Minimal'],
] as const;
export type TemplateName = (typeof TEMPLATES)[number][0];

/** The same columns under a prefix (`client_street`, ...), with the traits given to each. */
function prefixed<P extends string, C extends Columns, const O extends ColumnTraits = object>(
  prefix: P,
  columns: C,
  traits?: O,
): { [K in keyof C as `${P}${K & string}`]: C[K] & O } {
  return Object.fromEntries(
    Object.entries(columns).map(([name, col]) => [prefix + name, { ...col, ...traits }]),
  ) as never;
}

/** The same columns, added by a later version. */
function since<C extends Columns>(version: number, columns: C): C {
  return Object.fromEntries(
    Object.entries(columns).map(([name, col]) => [name, { ...col, since: version }]),
  ) as C;
}

const CREDIT_VERSION = 3;
const EINVOICE_VERSION = 4;

// What a structured e-invoice needs. Every column is optional (empty by
// default), so an account that never sends one meets none of them. A document
// copies the seller's and the buyer's parts when it is saved, as it copies
// the older business and client details.
export const ADDRESS_COLUMNS = {
  street: text({ max: 200 }),
  post_code: text({ max: 20 }),
  city: text({ max: 100 }),
  // ISO 3166-1 alpha-2
  country: text({ max: 2 }),
  vat_id: text({ max: 30 }),
  electronic_address: text({ max: 200 }),
};

export const BANK_COLUMNS = {
  iban: text({ max: 34 }),
  bic: text({ max: 11 }),
  account_name: text({ max: 150 }),
};

const REFERENCE_COLUMNS = {
  buyer_reference: text({ max: 100, save: true }),
  order_reference: text({ max: 100, save: true }),
};

// A document's line items and a schedule template's share these columns, so
// a template row copies into a document row as it is.
const LINE_COLUMNS = {
  position: numberColumn('INTEGER NOT NULL'),
  name: required({ max: 200 }),
  description: text({ max: 1000 }),
  quantity: numberColumn('REAL NOT NULL DEFAULT 1'),
  unit_price: money(),
  discount: money(),
  discount_type: column<DiscountType>()("TEXT NOT NULL DEFAULT 'percent'"),
  tax_rate: money(),
  target_url: text({ max: 500 }),
  anchor_text: text({ max: 200 }),
  live_link: text({ max: 500 }),
  // Unit: one of the saved items' units or empty. VAT category: an EN 16931
  // code (S, Z, E, AE, K, G, O) or empty, which reads as S with a rate above
  // zero and Z with a zero rate.
  ...since(EINVOICE_VERSION, {
    unit: text(),
    vat_category: text(),
    vat_exemption_reason: text(),
  }),
};

/** The name and the texts of a line item: all a save keeps of a line beside its numbers. */
export const LINE_TEXT_LIMITS = {
  name: LINE_COLUMNS.name.max,
  description: LINE_COLUMNS.description.max,
  target_url: LINE_COLUMNS.target_url.max,
  anchor_text: LINE_COLUMNS.anchor_text.max,
  live_link: LINE_COLUMNS.live_link.max,
};

// The client and wording of a document, which a recurring schedule keeps as
// its template in the same columns, so a made invoice copies them as they are.
const TEMPLATE_COLUMNS = {
  client_name: text({ max: NAME_MAX, list: 11, save: true }),
  client_company: text({ max: NAME_MAX, list: 12, save: true }),
  client_email: text({ max: 200, list: 13, save: true }),
  client_address: text({ max: 500, list: 15, save: true }),
  client_phone: text({ max: 50, list: 14, save: true }),
  notes: text({ max: 3000, save: true }),
  terms: text({ max: 3000, save: true }),
  template: column<string>()("TEXT NOT NULL DEFAULT 'classic'", { list: 22, save: true }),
  tax_label: textColumn("TEXT NOT NULL DEFAULT 'Tax'", { max: 30, save: true }),
};

/** The buyer's e-invoice details a document or a schedule copies: the last columns of both. */
const BUYER_COPY_COLUMNS = since(EINVOICE_VERSION, {
  ...prefixed('client_', ADDRESS_COLUMNS, { save: true }),
  ...REFERENCE_COLUMNS,
});

const sqlText = (value: string): string => `'${value.replaceAll("'", "''")}'`;

/** The reminder texts a new account starts with; every one is editable in the settings. */
export const DEFAULT_REMINDERS = {
  first:
    'Dear {client_name},\n\nThis is a friendly reminder that invoice {number} of {issue_date} was due on {due_date}. ' +
    'The amount of {amount_due} is now {days_overdue} days overdue.\n\nIf you have already paid, please ignore this message.' +
    '\n\nKind regards,\n{business_name}',
  second:
    'Dear {client_name},\n\nWe have not yet received payment of {amount_due} for invoice {number}, due on {due_date} ' +
    'and now {days_overdue} days overdue. Please arrange payment at your earliest convenience.\n\nKind regards,\n{business_name}',
  final:
    'Dear {client_name},\n\nThis is our final reminder: invoice {number} for {amount_due} is {days_overdue} days ' +
    'overdue (due on {due_date}). Please pay it within 7 days.\n\nRegards,\n{business_name}',
} as const;

const created = { created_at: required() };
const stamped = { created_at: required(), updated_at: required() };

/** A table: its columns in table order, its constraints, and the version that created it. */
export interface TableSpec<C extends Columns = Columns> {
  readonly columns: C;
  readonly constraints?: readonly string[];
  readonly since: number;
}

const table = <C extends Columns>(since: number, columns: C, constraints?: readonly string[]) =>
  ({ since, columns, ...(constraints ? { constraints } : {}) }) as TableSpec<C>;

/** Tables come before the tables that refer to them. */
export const TABLES = {
  /** One local account. */
  users: table(1, {
    id: primaryKey(),
    email: textColumn('TEXT NOT NULL UNIQUE COLLATE NOCASE'),
    name: required(),
    password_hash: required(),
    recovery_hash: required(),
    ...created,
  }),
  /** The business profile and the defaults for new documents. */
  settings: table(1, {
    user_id: textColumn('TEXT PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE'),
    business_name: text(),
    logo: text(),
    address: text(),
    email: text(),
    phone: text(),
    website: text(),
    tax_id: text(),
    default_currency: textColumn("TEXT NOT NULL DEFAULT 'USD'"),
    invoice_prefix: textColumn("TEXT NOT NULL DEFAULT 'INV-'"),
    quote_prefix: textColumn("TEXT NOT NULL DEFAULT 'QT-'"),
    next_invoice_no: numberColumn('INTEGER NOT NULL DEFAULT 1'),
    next_quote_no: numberColumn('INTEGER NOT NULL DEFAULT 1'),
    payment_terms: textColumn(
      "TEXT NOT NULL DEFAULT 'Payment is due within 7 days of the invoice date.'",
    ),
    default_notes: text(),
    default_tax_rate: money(),
    tax_label: textColumn("TEXT NOT NULL DEFAULT 'Tax'"),
    default_due_days: numberColumn('INTEGER NOT NULL DEFAULT 7'),
    template: textColumn("TEXT NOT NULL DEFAULT 'classic'"),
    guest_post_fields: numberColumn('INTEGER NOT NULL DEFAULT 0'),
    last_backup_at: text(),
    ...since(CREDIT_VERSION, {
      credit_prefix: textColumn("TEXT NOT NULL DEFAULT 'CN-'"),
      next_credit_no: numberColumn('INTEGER NOT NULL DEFAULT 1'),
      reminder_first: textColumn(`TEXT NOT NULL DEFAULT ${sqlText(DEFAULT_REMINDERS.first)}`),
      reminder_second: textColumn(`TEXT NOT NULL DEFAULT ${sqlText(DEFAULT_REMINDERS.second)}`),
      reminder_final: textColumn(`TEXT NOT NULL DEFAULT ${sqlText(DEFAULT_REMINDERS.final)}`),
    }),
    ...since(EINVOICE_VERSION, {
      ...ADDRESS_COLUMNS,
      ...BANK_COLUMNS,
      // The remembered choice of "Download PDF": 1 embeds the e-invoice.
      einvoice_in_pdf: numberColumn('INTEGER NOT NULL DEFAULT 0'),
      // The remembered syntax of "Download e-invoice (XML)": cii or ubl.
      einvoice_syntax: column<EInvoiceSyntax>()("TEXT NOT NULL DEFAULT 'cii'"),
    }),
  }),
  /** One entry of the client book. */
  clients: table(1, {
    id: primaryKey(),
    user_id: owner(),
    name: required({ max: NAME_MAX }),
    company: text({ max: NAME_MAX }),
    email: text({ max: 200 }),
    address: text({ max: 500 }),
    phone: text({ max: 50 }),
    ...stamped,
    ...since(EINVOICE_VERSION, { ...ADDRESS_COLUMNS, buyer_reference: text({ max: 100 }) }),
  }),
  /** An invoice, a quotation or a credit note. */
  invoices: table(
    1,
    {
      id: primaryKey({ list: 1 }),
      user_id: owner({ list: 2 }),
      client_id: nullableText('TEXT DEFAULT NULL REFERENCES clients(id) ON DELETE SET NULL', {
        list: 3,
      }),
      doc_type: column<DocType>()("TEXT NOT NULL DEFAULT 'invoice'", { list: 4 }),
      number: required({ max: 40, list: 5 }),
      issue_date: required({ list: 6, save: true }),
      due_date: text({ list: 7, save: true }),
      currency: required({ list: 8, save: true }),
      state: column<DocState>()("TEXT NOT NULL DEFAULT 'Sent'", { list: 9, save: true }),
      biz_name: text({ max: NAME_MAX, list: 10, save: true }),
      biz_logo: text({ save: true }),
      biz_address: text({ max: 500, save: true }),
      biz_email: text({ max: 200, save: true }),
      biz_phone: text({ max: 50, save: true }),
      biz_website: text({ max: 200, save: true }),
      biz_tax_id: text({ max: 60, save: true }),
      ...TEMPLATE_COLUMNS,
      subtotal: money({ list: 16 }),
      discount_total: money({ list: 17 }),
      tax_total: money({ list: 18 }),
      grand_total: money({ list: 19 }),
      amount_paid: money({ list: 20 }),
      // A plain reference: the invoice it names may be deleted later.
      converted_to: nullableText('TEXT DEFAULT NULL', { list: 21 }),
      created_at: required({ list: 23 }),
      updated_at: required({ list: 24 }),
      // On a credit note, the invoice it credits. A plain reference like
      // converted_to; deleting a credited invoice is refused by the data core.
      credit_of: nullableText('TEXT DEFAULT NULL', { since: CREDIT_VERSION, list: 25 }),
      ...since(EINVOICE_VERSION, {
        ...prefixed('biz_', { ...ADDRESS_COLUMNS, ...BANK_COLUMNS }, { save: true }),
        ...BUYER_COPY_COLUMNS,
      }),
    },
    ['UNIQUE(user_id, number)'],
  ),
  /** A line item of a document. */
  invoice_items: table(1, {
    id: primaryKey(),
    invoice_id: textColumn('TEXT NOT NULL REFERENCES invoices(id) ON DELETE CASCADE'),
    ...LINE_COLUMNS,
  }),
  /** A payment received against an invoice. */
  payments: table(1, {
    id: primaryKey(),
    user_id: owner(),
    invoice_id: textColumn('TEXT NOT NULL REFERENCES invoices(id) ON DELETE CASCADE'),
    amount: numberColumn('REAL NOT NULL'),
    date: required(),
    method: required(),
    reference: text({ max: 200 }),
    note: text({ max: 500 }),
    is_adjustment: numberColumn('INTEGER NOT NULL DEFAULT 0'),
    ...created,
    // Money paid back to the client; its amount is negative.
    is_refund: numberColumn('INTEGER NOT NULL DEFAULT 0', { since: CREDIT_VERSION }),
  }),
  /** A saved item of the account's catalogue. */
  saved_items: table(2, {
    id: primaryKey(),
    user_id: owner(),
    name: required({ max: LINE_COLUMNS.name.max }),
    description: text({ max: LINE_COLUMNS.description.max }),
    unit_price: money(),
    // Empty: the item fits a document of any currency.
    currency: text({ max: 3 }),
    tax_rate: money(),
    discount: money(),
    discount_type: column<DiscountType>()("TEXT NOT NULL DEFAULT 'percent'"),
    unit: text({ max: 20 }),
    ...stamped,
    ...since(EINVOICE_VERSION, {
      vat_category: text({ max: 20 }),
      vat_exemption_reason: text(),
    }),
  }),
  /** A recurring schedule with its template's document fields. */
  recurring_schedules: table(2, {
    id: primaryKey(),
    user_id: owner(),
    client_id: nullableText('TEXT DEFAULT NULL REFERENCES clients(id) ON DELETE SET NULL'),
    // The template: the document fields a made invoice copies. Business
    // details, number and dates are taken when each invoice is made.
    currency: required(),
    ...TEMPLATE_COLUMNS,
    grand_total: money(),
    // The schedule itself.
    frequency: column<Frequency>()("TEXT NOT NULL DEFAULT 'month'"),
    interval_count: numberColumn('INTEGER NOT NULL DEFAULT 1'),
    anchor_day: numberColumn('INTEGER NOT NULL DEFAULT 1'),
    start_date: required(),
    next_issue_date: required(),
    end_kind: column<EndKind>()("TEXT NOT NULL DEFAULT 'never'"),
    end_count: numberColumn('INTEGER NOT NULL DEFAULT 0'),
    end_date: text(),
    made_state: column<DocState>()("TEXT NOT NULL DEFAULT 'Draft'"),
    due_days: numberColumn('INTEGER NOT NULL DEFAULT 7'),
    active: numberColumn('INTEGER NOT NULL DEFAULT 1'),
    made_count: numberColumn('INTEGER NOT NULL DEFAULT 0'),
    last_error: text({ max: 500 }),
    ...stamped,
    ...BUYER_COPY_COLUMNS,
  }),
  /** A line item of a schedule's template: the same columns as a document's. */
  recurring_items: table(2, {
    id: primaryKey(),
    schedule_id: textColumn('TEXT NOT NULL REFERENCES recurring_schedules(id) ON DELETE CASCADE'),
    ...LINE_COLUMNS,
  }),
  /** One period a schedule has made, and the invoice made for it. */
  recurring_made: table(
    2,
    {
      schedule_id: textColumn('TEXT NOT NULL REFERENCES recurring_schedules(id) ON DELETE CASCADE'),
      period_date: required(),
      // A plain reference: the invoice may be deleted later, and its period
      // must still count as made.
      invoice_id: required(),
      made_at: required(),
    },
    // A second run that reaches the same period fails here, inside the batch
    // that would have made its invoice, so a period is never made twice.
    ['PRIMARY KEY (schedule_id, period_date)'],
  ),
  /** One prepared payment reminder; the text is not kept, only what was sent how. */
  reminders: table(CREDIT_VERSION, {
    id: primaryKey(),
    user_id: owner(),
    invoice_id: textColumn('TEXT NOT NULL REFERENCES invoices(id) ON DELETE CASCADE'),
    date: required(),
    template: column<ReminderTemplate>()('TEXT NOT NULL'),
    channel: column<ReminderChannel>()('TEXT NOT NULL'),
    ...created,
  }),
};

export type TableName = keyof typeof TABLES;
export type TableColumns<T extends TableName> = (typeof TABLES)[T]['columns'];
export type Row<T extends TableName> = RowOf<TableColumns<T>>;

/** The length a column's text is kept to when saved. */
export function textLimit<T extends TableName>(table: T, column: keyof TableColumns<T>): number {
  const max = (TABLES[table].columns as Columns)[column as string].max;
  if (max === undefined) throw new Error(`No text limit: ${table}.${String(column)}`);
  return max;
}

/** The columns of a table that have a trait, in table order or, for a place, in its order. */
export function columnsWith<T extends TableName, Trait extends keyof ColumnTraits>(
  table: T,
  trait: Trait,
): ColumnsWith<TableColumns<T>, Trait>[] {
  return Object.entries(TABLES[table].columns as Columns)
    .filter(([, col]) => col[trait] !== undefined)
    .sort(([, a], [, b]) => Number(a[trait]) - Number(b[trait]))
    .map(([name]) => name) as ColumnsWith<TableColumns<T>, Trait>[];
}
