import { AppError } from './errors';
import {
  isKnownCurrency,
  INPUT_LIMIT,
  documentTotals,
  readNumber,
  roundMoney,
  toCents,
} from './money';
import { addDays, nowIso, todayIso } from './dates';
import { ITEM_UNITS, VAT_CATEGORIES } from './lineCodes';
import { cleanText, DATE_PATTERN, EMAIL_PATTERN, newId } from './text';
import {
  type Columns,
  type ColumnsWith,
  columnsWith,
  LINE_TEXT_LIMITS,
  type TableColumns,
  TABLES,
  TEMPLATES,
  textLimit,
} from './fields';
import { COLUMN_DEFAULTS } from './schema';
import type {
  DocType,
  InvoiceDoc,
  InvoiceItemRow,
  InvoiceListRow,
  InvoiceRow,
  PaymentRow,
  ReminderRow,
} from './types';
import {
  type DataContext,
  type Statement,
  insertStatement,
  updateStatement,
  ownRow,
} from './statements';
import { findClientByNameEmail, getClient, getSettings, saveClient } from './settingsClients';
import {
  ADDRESS_PARTS,
  BANK_PARTS,
  type PartyField,
  partsOf,
  storedExemptionReason,
  storedPart,
} from './partyDetails';
import {
  CREDITED_COLUMN,
  checkCreditNote,
  checkCreditedEdit,
  checkDeletable,
  creditedInvoice,
  creditedSum,
  creditNotesOf,
} from './creditNotes';

type LineColumns = TableColumns<'invoice_items'>;
type LineTextColumn = keyof typeof LINE_TEXT_LIMITS;

/** One line item as the editor holds it; numeric fields may be text. */
export type LineItemInput = {
  [K in LineTextColumn | 'discount_type' | 'unit' | 'vat_category' | 'vat_exemption_reason']?:
    string | null;
} & {
  [K in Exclude<keyof LineColumns, LineTextColumn | 'id' | 'invoice_id' | 'position'>]?: unknown;
};

/** The columns a save copies from the editor's copy of a document. */
export type SavedColumn = ColumnsWith<TableColumns<'invoices'>, 'save'>;
const SAVED_COLUMNS = columnsWith('invoices', 'save');

/** What a save reads; anything else the record carries is ignored. */
export type DocumentInput = { [K in SavedColumn]?: string | null } & {
  doc_type?: string | null;
  number?: string | null;
  client_id?: string | null;
  /** A new credit note names the invoice it credits; a stored one keeps its own. */
  credit_of?: string | null;
  items?: readonly LineItemInput[] | null;
};

export type StoredItem = Omit<InvoiceItemRow, 'id' | 'invoice_id' | 'position'>;

/** A line as its columns' defaults make it; a name has none and starts empty. */
export const NEW_LINE_ITEM: Readonly<StoredItem> = Object.freeze(
  Object.fromEntries(
    Object.entries(COLUMN_DEFAULTS.invoice_items)
      .filter(([column]) => !['id', 'invoice_id', 'position'].includes(column))
      .map(([column, value]) => [column, value ?? '']),
  ) as StoredItem,
);

/** What a save copies, as the columns' defaults make it before anything is filled in. */
export const NEW_DOCUMENT_FIELDS: Readonly<Pick<InvoiceRow, SavedColumn>> = Object.freeze(
  Object.fromEntries(
    SAVED_COLUMNS.map((column) => [column, COLUMN_DEFAULTS.invoices[column] ?? '']),
  ) as Pick<InvoiceRow, SavedColumn>,
);

const MAX_NUMBER_ATTEMPTS = 10000;

const LIST_COLUMNS = [...columnsWith('invoices', 'list'), CREDITED_COLUMN].join(', ');

export async function listInvoices(ctx: DataContext): Promise<InvoiceListRow[]> {
  return ctx.db.select<InvoiceListRow>(
    `SELECT ${LIST_COLUMNS} FROM invoices WHERE user_id = ? ORDER BY issue_date DESC, created_at DESC`,
    [ctx.userId],
  );
}

export async function getInvoice(
  ctx: DataContext,
  id: string | null | undefined,
): Promise<InvoiceDoc | null> {
  const row = await ownRow(ctx, 'invoices', id);
  if (!row) return null;
  const items = await ctx.db.select<InvoiceItemRow>(
    'SELECT * FROM invoice_items WHERE invoice_id = ? ORDER BY position ASC',
    [row.id],
  );
  const payments = await ctx.db.select<PaymentRow>(
    // The unary + keeps SQLite on the per-invoice index: with the plain column
    // it prefers (user_id, date), which walks every payment of the account.
    'SELECT * FROM payments WHERE invoice_id = ? AND +user_id = ? ORDER BY date DESC, created_at DESC',
    [row.id, ctx.userId],
  );
  const isInvoice = row.doc_type === 'invoice';
  const creditNotes = isInvoice ? await creditNotesOf(ctx, row.id) : [];
  const reminders = isInvoice
    ? await ctx.db.select<ReminderRow>(
        'SELECT * FROM reminders WHERE invoice_id = ? AND user_id = ? ORDER BY date ASC, created_at ASC',
        [row.id, ctx.userId],
      )
    : [];
  return {
    ...row,
    items,
    payments,
    credited: creditedSum(creditNotes),
    credit_notes: creditNotes,
    reminders,
    credited_invoice:
      row.doc_type === 'credit_note' ? await creditedInvoice(ctx, row.credit_of) : null,
  };
}

/** The prefix and counter column of each kind's numbers. */
function numbering(
  settings: Awaited<ReturnType<typeof getSettings>>,
  docType: string,
): [string, number] {
  if (docType === 'quotation') return [settings.quote_prefix, settings.next_quote_no];
  if (docType === 'credit_note') return [settings.credit_prefix, settings.next_credit_no];
  return [settings.invoice_prefix, settings.next_invoice_no];
}

const ADVANCE: Record<DocType, string> = {
  invoice: 'UPDATE settings SET next_invoice_no = next_invoice_no + 1 WHERE user_id = ?',
  quotation: 'UPDATE settings SET next_quote_no = next_quote_no + 1 WHERE user_id = ?',
  credit_note: 'UPDATE settings SET next_credit_no = next_credit_no + 1 WHERE user_id = ?',
};

export async function peekNextNumber(ctx: DataContext, docType: string): Promise<string> {
  const [prefix, counter] = numbering(await getSettings(ctx), docType);
  return `${prefix}${String(counter).padStart(4, '0')}`;
}

/** Skips numbers already in use (typed by hand or restored); the counter ends one past the result. */
export async function takeNextNumber(ctx: DataContext, docType: string): Promise<string> {
  const advance = ADVANCE[knownDocType(docType) ?? 'invoice'];
  for (let attempt = 0; attempt < MAX_NUMBER_ATTEMPTS; attempt++) {
    const candidate = await peekNextNumber(ctx, docType);
    await ctx.db.execute(advance, [ctx.userId]);
    if (!(await numberTaken(ctx, candidate))) return candidate;
  }
  throw new AppError('Could not generate a free invoice number.');
}

export async function numberTaken(
  ctx: DataContext,
  number: string,
  leaveOutId?: string | null,
): Promise<boolean> {
  const rows = await ctx.db.select<{ one: number }>(
    'SELECT 1 AS one FROM invoices WHERE user_id = ? AND number = ? AND id <> ? LIMIT 1',
    [ctx.userId, number, leaveOutId ?? ''],
  );
  return rows.length > 0;
}

function text(value: unknown): string {
  return value === undefined || value === null ? '' : String(value);
}

/** Empty is fine; anything else (white space alone included) must be an address once trimmed. */
function badEmail(value: unknown): boolean {
  const raw = text(value);
  return raw !== '' && !EMAIL_PATTERN.test(raw.trim());
}

/**
 * Only "amount" is a money discount; everything else is stored, checked and
 * totalled as a percentage, so the stored type and the stored totals agree.
 */
function discountType(value: unknown): 'percent' | 'amount' {
  return value === 'amount' ? 'amount' : 'percent';
}

/**
 * `keptCurrency` is the currency the document already carries: a restored
 * document may hold one the list does not offer, and it must stay saveable in it.
 */
export function validateInvoice(input: DocumentInput, keptCurrency?: string): void {
  if (cleanText(input.client_name) === '')
    throw new AppError('Client name is required.', 'client_name');
  if (badEmail(input.client_email))
    throw new AppError('Client email is not valid.', 'client_email');
  if (badEmail(input.biz_email)) throw new AppError('Business email is not valid.', 'biz_email');
  const issue = text(input.issue_date);
  const due = text(input.due_date);
  if (!DATE_PATTERN.test(issue)) throw new AppError('Invoice date is required.', 'issue_date');
  if (due !== '' && !DATE_PATTERN.test(due))
    throw new AppError('Due date is not valid.', 'due_date');
  if (due !== '' && due < issue)
    throw new AppError('Due date cannot be before the invoice date.', 'due_date');
  const currencyKnown = isKnownCurrency(input.currency);
  const currencyKept = Boolean(keptCurrency) && input.currency === keptCurrency;
  if (!currencyKnown && !currencyKept) throw new AppError('Please choose a currency.', 'currency');
  const items = input.items ?? [];
  if (items.length === 0) throw new AppError('Add at least one item.', 'items');
  items.forEach((item, index) => {
    const n = index + 1;
    const fail = (what: string) => new AppError(`Item ${n}: ${what}`, 'items');
    if (cleanText(item.name) === '') throw fail('name is required.');
    const quantity = readNumber(item.quantity);
    if (!(quantity > 0)) throw fail('quantity must be more than 0.');
    if (quantity >= INPUT_LIMIT) throw fail('quantity is too large.');
    const price = readNumber(item.unit_price);
    if (!(price >= 0)) throw fail('unit price cannot be negative.');
    if (price >= INPUT_LIMIT) throw fail('unit price is too large.');
    // A discount or rate that is not a number is stored as 0, so only a
    // number outside its range is refused.
    const discount = readNumber(item.discount);
    if (discount < 0) throw fail('discount cannot be negative.');
    if (discountType(item.discount_type) === 'percent' && discount > 100)
      throw fail('discount cannot exceed 100%.');
    const rate = readNumber(item.tax_rate);
    if (rate < 0 || rate > 100) throw fail('tax must be between 0 and 100%.');
  });
}

/** An unknown kind never reaches the row: an existing document keeps its own, a new one is an invoice. */
function knownDocType(value: unknown): DocType | null {
  return value === 'invoice' || value === 'quotation' || value === 'credit_note' ? value : null;
}

function numberOrZero(value: unknown): number {
  const n = readNumber(value);
  return Number.isNaN(n) ? 0 : n;
}

export function storedItem(item: LineItemInput): StoredItem {
  const category = knownOrEmpty(VAT_CATEGORIES, item.vat_category);
  return {
    name: cleanText(item.name, LINE_TEXT_LIMITS.name),
    description: cleanText(item.description, LINE_TEXT_LIMITS.description),
    quantity: readNumber(item.quantity),
    unit_price: roundMoney(readNumber(item.unit_price)),
    discount: numberOrZero(item.discount),
    discount_type: discountType(item.discount_type),
    tax_rate: numberOrZero(item.tax_rate),
    target_url: cleanText(item.target_url, LINE_TEXT_LIMITS.target_url),
    anchor_text: cleanText(item.anchor_text, LINE_TEXT_LIMITS.anchor_text),
    live_link: cleanText(item.live_link, LINE_TEXT_LIMITS.live_link),
    unit: knownOrEmpty(ITEM_UNITS, item.unit),
    vat_category: category,
    vat_exemption_reason: storedExemptionReason(category, item.vat_exemption_reason),
  };
}

function knownOrEmpty<T extends string>(
  known: readonly T[],
  value: string | null | undefined,
): T | '' {
  return (known as readonly (string | null | undefined)[]).includes(value) ? (value as T) : '';
}

function twoDecimals(x: number): string {
  return (toCents(x) / 100).toFixed(2);
}

/** Links the document to a saved client, creating or updating one as the rule says. */
async function resolveClient(ctx: DataContext, input: DocumentInput): Promise<string> {
  const details = {
    name: input.client_name,
    company: input.client_company,
    email: input.client_email,
    address: input.client_address,
    phone: input.client_phone,
  };
  const linked = await getClient(ctx, input.client_id);
  // The structured parts and the reference are the client's own: the editor
  // does not show them, so a document saved from an older copy keeps them.
  if (linked) return (await saveClient(ctx, { ...linked, ...details })).id;
  // Compared in the form a client is stored in, so a long name still finds the client it created.
  const match = await findClientByNameEmail(
    ctx,
    cleanText(input.client_name, textLimit('invoices', 'client_name')),
    cleanText(input.client_email, textLimit('invoices', 'client_email')),
  );
  if (match) return match.id;
  return (
    await saveClient(ctx, {
      ...details,
      ...partsOf(input as Record<string, string | null | undefined>, 'client_'),
      buyer_reference: input.buyer_reference,
    })
  ).id;
}

/**
 * The seller's and buyer's e-invoice details as the document keeps them. They
 * are copies of details checked where they were entered, so they are only put
 * in their stored form here.
 */
function copiedParts(input: DocumentInput) {
  const copied: Record<string, string> = {};
  const copy = (
    column: keyof DocumentInput,
    part: PartyField | 'buyer_reference' | 'order_reference',
  ) => {
    copied[column] = storedPart(part, input[column]);
  };
  for (const part of [...ADDRESS_PARTS, ...BANK_PARTS]) copy(`biz_${part}`, part);
  for (const part of ADDRESS_PARTS) copy(`client_${part}`, part);
  copy('buyer_reference', 'buyer_reference');
  copy('order_reference', 'order_reference');
  return copied as Pick<
    InvoiceRow,
    | `biz_${PartyField}`
    | `client_${(typeof ADDRESS_PARTS)[number]}`
    | 'buyer_reference'
    | 'order_reference'
  >;
}

/**
 * The columns a document copies from a checked input as they are stored:
 * dates, currency, state, business and client details, texts and looks.
 * A text is cut to its column's limit.
 */
export function documentFields(input: DocumentInput): Pick<InvoiceRow, SavedColumn> {
  const fields: Record<string, string> = {};
  for (const column of SAVED_COLUMNS) {
    const max = (TABLES.invoices.columns as Columns)[column].max;
    fields[column] = max === undefined ? text(input[column]) : cleanText(input[column], max);
  }
  return {
    ...(fields as Pick<InvoiceRow, SavedColumn>),
    ...copiedParts(input),
    state: input.state === 'Draft' ? 'Draft' : 'Sent',
    template: input.template ?? TEMPLATES[0][0],
    tax_label: fields.tax_label || String(COLUMN_DEFAULTS.invoices.tax_label),
  };
}

export async function saveInvoice(
  ctx: DataContext,
  input: DocumentInput,
  id?: string | null,
): Promise<InvoiceDoc> {
  const existing = id ? await getInvoice(ctx, id) : null;
  return saveDocument(ctx, input, id, existing, existing?.currency);
}

async function saveDocument(
  ctx: DataContext,
  input: DocumentInput,
  id: string | null | undefined,
  existing: InvoiceDoc | null,
  keptCurrency: string | undefined,
): Promise<InvoiceDoc> {
  validateInvoice(input, keptCurrency);
  // Totals come from the values as they will be stored, so the stored totals
  // always agree with the stored items.
  const items = (input.items ?? []).map(storedItem);
  const totals = documentTotals(items);
  if (id && !existing) throw new AppError('Invoice not found.');
  // Only a save that lowers the total below what was paid is refused: after an
  // authorised over-payment the total already sits below it, and a save that
  // leaves it there (a new template, a note) must still go through.
  const newTotal = toCents(totals.grand_total);
  if (
    existing &&
    newTotal < toCents(existing.amount_paid) &&
    newTotal < toCents(existing.grand_total)
  ) {
    throw new AppError(
      `Grand total (${twoDecimals(totals.grand_total)}) cannot be less than the amount already paid ` +
        `(${twoDecimals(existing.amount_paid)}). Delete a payment first.`,
    );
  }
  const docType = knownDocType(input.doc_type) ?? existing?.doc_type ?? 'invoice';
  if (existing && (existing.doc_type === 'credit_note') !== (docType === 'credit_note')) {
    throw new AppError('A credit note stays a credit note, and no other document can become one.');
  }
  // A credit note takes its currency from the invoice it credits and is issued when saved.
  const credited =
    docType === 'credit_note'
      ? await checkCreditNote(
          ctx,
          existing ? existing.credit_of : input.credit_of,
          totals.grand_total,
          existing?.id ?? null,
        )
      : null;
  if (existing && docType === 'invoice') {
    await checkCreditedEdit(
      ctx,
      existing,
      totals.grand_total,
      text(input.state),
      text(input.currency),
    );
  }
  const clientId = await resolveClient(ctx, input);

  let number = cleanText(input.number, textLimit('invoices', 'number'));
  if (existing) {
    if (number === '') number = existing.number;
  } else if (number === '' || number === (await peekNextNumber(ctx, docType))) {
    number = await takeNextNumber(ctx, docType);
  }
  if (await numberTaken(ctx, number, existing?.id))
    throw new AppError(`Number ${number} is already used.`, 'number');

  const now = nowIso();
  const values = {
    client_id: clientId,
    doc_type: docType,
    number,
    ...documentFields(input),
    // A credit note has no due date and is never a draft; it keeps its invoice's currency.
    ...(credited ? { due_date: '', currency: credited.currency, state: 'Sent' as const } : {}),
    ...totals,
    updated_at: now,
  };

  // The row and its items go together: a document is never left with totals
  // that disagree with its items, nor without items.
  const docId = existing ? existing.id : newId();
  const statements: Statement[] = existing
    ? [
        updateStatement('invoices', values, 'id = ? AND user_id = ?', [docId, ctx.userId]),
        { sql: 'DELETE FROM invoice_items WHERE invoice_id = ?', params: [docId] },
      ]
    : [
        insertStatement('invoices', {
          id: docId,
          user_id: ctx.userId,
          ...values,
          amount_paid: 0,
          converted_to: null,
          credit_of: credited ? credited.id : null,
          created_at: now,
        }),
      ];
  items.forEach((item, position) => {
    statements.push(
      insertStatement('invoice_items', { id: newId(), invoice_id: docId, position, ...item }),
    );
  });
  await ctx.db.batch(statements);
  return (await getInvoice(ctx, docId)) as InvoiceDoc;
}

/** A stored document as a save input: items lose what ties them to their stored rows. */
export type DocumentCopy = Omit<InvoiceDoc, 'items'> & { items: StoredItem[] };

export function inputFrom(doc: InvoiceDoc): DocumentCopy {
  const items = doc.items.map((item) => {
    const copy: Partial<InvoiceItemRow> = { ...item };
    delete copy.id;
    delete copy.invoice_id;
    delete copy.position;
    return copy as StoredItem;
  });
  return { ...doc, items };
}

export async function duplicateInvoice(ctx: DataContext, id: string): Promise<InvoiceDoc> {
  const source = await getInvoice(ctx, id);
  if (!source) throw new AppError('Invoice not found.');
  if (source.doc_type === 'credit_note')
    throw new AppError('A credit note cannot be duplicated; issue a new one from its invoice.');
  const settings = await getSettings(ctx);
  const today = todayIso();
  return saveDocument(
    ctx,
    {
      ...inputFrom(source),
      number: '',
      issue_date: today,
      due_date: source.doc_type === 'invoice' ? addDays(today, settings.default_due_days) : '',
      state: 'Draft',
    },
    null,
    null,
    source.currency,
  );
}

export async function convertQuotation(ctx: DataContext, id: string): Promise<InvoiceDoc> {
  const quotation = await getInvoice(ctx, id);
  if (!quotation || quotation.doc_type !== 'quotation') throw new AppError('Quotation not found.');
  // A link to an invoice that has since been deleted does not count.
  if (quotation.converted_to && (await getInvoice(ctx, quotation.converted_to))) {
    throw new AppError('This quotation was already converted.');
  }
  const settings = await getSettings(ctx);
  const today = todayIso();
  const invoice = await saveDocument(
    ctx,
    {
      ...inputFrom(quotation),
      doc_type: 'invoice',
      number: '',
      issue_date: today,
      due_date: addDays(today, settings.default_due_days),
      state: 'Sent',
      terms: quotation.terms || settings.payment_terms,
    },
    null,
    null,
    quotation.currency,
  );
  await ctx.db.execute('UPDATE invoices SET converted_to = ? WHERE id = ? AND user_id = ?', [
    invoice.id,
    quotation.id,
    ctx.userId,
  ]);
  return invoice;
}

export async function deleteInvoice(ctx: DataContext, id: string): Promise<void> {
  const doc = await getInvoice(ctx, id);
  if (!doc) return;
  await checkDeletable(ctx, doc);
  await ctx.db.batch([
    {
      sql: 'DELETE FROM payments WHERE invoice_id = ? AND user_id = ?',
      params: [doc.id, ctx.userId],
    },
    {
      sql: 'DELETE FROM reminders WHERE invoice_id = ? AND user_id = ?',
      params: [doc.id, ctx.userId],
    },
    { sql: 'DELETE FROM invoice_items WHERE invoice_id = ?', params: [doc.id] },
    { sql: 'DELETE FROM invoices WHERE id = ? AND user_id = ?', params: [doc.id, ctx.userId] },
  ]);
}
