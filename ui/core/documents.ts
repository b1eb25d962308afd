import { AppError } from './errors';
import { CURRENCIES, INPUT_LIMIT, documentTotals, readNumber, roundMoney, toCents } from './money';
import { addDays, nowIso, todayIso } from './dates';
import { cleanText, DATE_PATTERN, EMAIL_PATTERN, newId } from './text';
import type { DocType, InvoiceDoc, InvoiceItemRow, InvoiceListRow, InvoiceRow, PaymentRow } from './types';
import { type DataContext, type Statement, insertStatement, updateStatement } from './statements';
import { findClientByNameEmail, getClient, getSettings, saveClient } from './settingsClients';

/** One line item as the editor holds it; numeric fields may be text. */
export interface ItemInput {
  name?: string | null;
  description?: string | null;
  quantity?: unknown;
  unit_price?: unknown;
  discount?: unknown;
  discount_type?: string | null;
  tax_rate?: unknown;
  target_url?: string | null;
  anchor_text?: string | null;
  live_link?: string | null;
}

/** What a save reads; anything else the record carries is ignored. */
export interface DocumentInput {
  doc_type?: string | null;
  number?: string | null;
  issue_date?: string | null;
  due_date?: string | null;
  currency?: string | null;
  state?: string | null;
  client_id?: string | null;
  client_name?: string | null;
  client_company?: string | null;
  client_email?: string | null;
  client_address?: string | null;
  client_phone?: string | null;
  biz_name?: string | null;
  biz_logo?: string | null;
  biz_address?: string | null;
  biz_email?: string | null;
  biz_phone?: string | null;
  biz_website?: string | null;
  biz_tax_id?: string | null;
  notes?: string | null;
  terms?: string | null;
  template?: string | null;
  tax_label?: string | null;
  items?: readonly ItemInput[] | null;
}

export type StoredItem = Omit<InvoiceItemRow, 'id' | 'invoice_id' | 'position'>;

const MAX_NUMBER_ATTEMPTS = 10000;

const LIST_COLUMNS =
  'id, user_id, client_id, doc_type, number, issue_date, due_date, currency, state, biz_name, ' +
  'client_name, client_company, client_email, client_phone, client_address, subtotal, discount_total, ' +
  'tax_total, grand_total, amount_paid, converted_to, template, created_at, updated_at';

export async function listInvoices(ctx: DataContext): Promise<InvoiceListRow[]> {
  return ctx.db.select<InvoiceListRow>(
    `SELECT ${LIST_COLUMNS} FROM invoices WHERE user_id = ? ORDER BY issue_date DESC, created_at DESC`,
    [ctx.userId],
  );
}

export async function getInvoice(ctx: DataContext, id: string | null | undefined): Promise<InvoiceDoc | null> {
  if (!id) return null;
  const rows = await ctx.db.select<InvoiceRow>('SELECT * FROM invoices WHERE id = ? AND user_id = ?', [
    id,
    ctx.userId,
  ]);
  const row = rows[0];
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
  return { ...row, items, payments };
}

export async function peekNextNumber(ctx: DataContext, docType: string): Promise<string> {
  const settings = await getSettings(ctx);
  const [prefix, counter] =
    docType === 'quotation'
      ? [settings.quote_prefix, settings.next_quote_no]
      : [settings.invoice_prefix, settings.next_invoice_no];
  return `${prefix}${String(counter).padStart(4, '0')}`;
}

/** Skips numbers already in use (typed by hand or restored); the counter ends one past the result. */
export async function takeNextNumber(ctx: DataContext, docType: string): Promise<string> {
  const advance =
    docType === 'quotation'
      ? 'UPDATE settings SET next_quote_no = next_quote_no + 1 WHERE user_id = ?'
      : 'UPDATE settings SET next_invoice_no = next_invoice_no + 1 WHERE user_id = ?';
  for (let attempt = 0; attempt < MAX_NUMBER_ATTEMPTS; attempt++) {
    const candidate = await peekNextNumber(ctx, docType);
    await ctx.db.execute(advance, [ctx.userId]);
    if (!(await numberTaken(ctx, candidate))) return candidate;
  }
  throw new AppError('Could not generate a free invoice number.');
}

export async function numberTaken(ctx: DataContext, number: string, leaveOutId?: string | null): Promise<boolean> {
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

export function validateInvoice(input: DocumentInput): void {
  if (cleanText(input.client_name) === '') throw new AppError('Client name is required.', 'client_name');
  if (badEmail(input.client_email)) throw new AppError('Client email is not valid.', 'client_email');
  if (badEmail(input.biz_email)) throw new AppError('Business email is not valid.', 'biz_email');
  const issue = text(input.issue_date);
  const due = text(input.due_date);
  if (!DATE_PATTERN.test(issue)) throw new AppError('Invoice date is required.', 'issue_date');
  if (due !== '' && !DATE_PATTERN.test(due)) throw new AppError('Due date is not valid.', 'due_date');
  if (due !== '' && due < issue) throw new AppError('Due date cannot be before the invoice date.', 'due_date');
  if (!CURRENCIES.some((c) => c.code === input.currency)) throw new AppError('Please choose a currency.', 'currency');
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
    if (discountType(item.discount_type) === 'percent' && discount > 100) throw fail('discount cannot exceed 100%.');
    const rate = readNumber(item.tax_rate);
    if (rate < 0 || rate > 100) throw fail('tax must be between 0 and 100%.');
  });
}

/** An unknown kind never reaches the row: an existing document keeps its own, a new one is an invoice. */
function knownDocType(value: unknown): DocType | null {
  return value === 'invoice' || value === 'quotation' ? value : null;
}

function numberOrZero(value: unknown): number {
  const n = readNumber(value);
  return Number.isNaN(n) ? 0 : n;
}

function storedItem(item: ItemInput): StoredItem {
  return {
    name: cleanText(item.name, 200),
    description: cleanText(item.description, 1000),
    quantity: readNumber(item.quantity),
    unit_price: roundMoney(readNumber(item.unit_price)),
    discount: numberOrZero(item.discount),
    discount_type: discountType(item.discount_type),
    tax_rate: numberOrZero(item.tax_rate),
    target_url: cleanText(item.target_url, 500),
    anchor_text: cleanText(item.anchor_text, 200),
    live_link: cleanText(item.live_link, 500),
  };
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
  if (linked) return (await saveClient(ctx, { ...details, id: linked.id })).id;
  // Compared in the form a client is stored in, so a long name still finds the client it created.
  const match = await findClientByNameEmail(ctx, cleanText(input.client_name, 150), cleanText(input.client_email, 200));
  if (match) return match.id;
  return (await saveClient(ctx, details)).id;
}

export async function saveInvoice(ctx: DataContext, input: DocumentInput, id?: string | null): Promise<InvoiceDoc> {
  validateInvoice(input);
  // Totals come from the values as they will be stored, so the stored totals
  // always agree with the stored items.
  const items = (input.items ?? []).map(storedItem);
  const totals = documentTotals(items);
  const existing = id ? await getInvoice(ctx, id) : null;
  if (id && !existing) throw new AppError('Invoice not found.');
  if (existing && toCents(totals.grand_total) < toCents(existing.amount_paid)) {
    throw new AppError(
      `Grand total (${twoDecimals(totals.grand_total)}) cannot be less than the amount already paid ` +
        `(${twoDecimals(existing.amount_paid)}). Delete a payment first.`,
    );
  }
  const clientId = await resolveClient(ctx, input);
  const docType = knownDocType(input.doc_type) ?? existing?.doc_type ?? 'invoice';

  let number = cleanText(input.number, 40);
  if (existing) {
    if (number === '') number = existing.number;
  } else if (number === '' || number === (await peekNextNumber(ctx, docType))) {
    number = await takeNextNumber(ctx, docType);
  }
  if (await numberTaken(ctx, number, existing?.id)) throw new AppError(`Number ${number} is already used.`, 'number');

  const now = nowIso();
  const values = {
    client_id: clientId,
    doc_type: docType,
    number,
    issue_date: text(input.issue_date),
    due_date: text(input.due_date),
    currency: text(input.currency),
    state: input.state === 'Draft' ? 'Draft' : 'Sent',
    biz_name: cleanText(input.biz_name, 150),
    biz_logo: text(input.biz_logo),
    biz_address: cleanText(input.biz_address, 500),
    biz_email: cleanText(input.biz_email, 200),
    biz_phone: cleanText(input.biz_phone, 50),
    biz_website: cleanText(input.biz_website, 200),
    biz_tax_id: cleanText(input.biz_tax_id, 60),
    client_name: cleanText(input.client_name, 150),
    client_company: cleanText(input.client_company, 150),
    client_email: cleanText(input.client_email, 200),
    client_address: cleanText(input.client_address, 500),
    client_phone: cleanText(input.client_phone, 50),
    notes: cleanText(input.notes, 3000),
    terms: cleanText(input.terms, 3000),
    template: input.template ?? 'classic',
    tax_label: cleanText(input.tax_label, 30) || 'Tax',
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
          created_at: now,
        }),
      ];
  items.forEach((item, position) => {
    statements.push(insertStatement('invoice_items', { id: newId(), invoice_id: docId, position, ...item }));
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
  const settings = await getSettings(ctx);
  const today = todayIso();
  return saveInvoice(ctx, {
    ...inputFrom(source),
    number: '',
    issue_date: today,
    due_date: source.doc_type === 'invoice' ? addDays(today, settings.default_due_days) : '',
    state: 'Draft',
  });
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
  const invoice = await saveInvoice(ctx, {
    ...inputFrom(quotation),
    doc_type: 'invoice',
    number: '',
    issue_date: today,
    due_date: addDays(today, settings.default_due_days),
    state: 'Sent',
    terms: quotation.terms || settings.payment_terms,
  });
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
  await ctx.db.batch([
    { sql: 'DELETE FROM payments WHERE invoice_id = ? AND user_id = ?', params: [doc.id, ctx.userId] },
    { sql: 'DELETE FROM invoice_items WHERE invoice_id = ?', params: [doc.id] },
    { sql: 'DELETE FROM invoices WHERE id = ? AND user_id = ?', params: [doc.id, ctx.userId] },
  ]);
}
