import { AppError } from './errors';
import { toCents } from './money';
import type { CreditNoteRef, InvoiceRow } from './types';
import { type DataContext, ownRow } from './statements';

// What an invoice has had credited is never stored: it is the sum of its
// credit notes, read when needed, so a restore or a deleted credit note can
// never leave it disagreeing with the credit notes that exist.

/**
 * The credited sum of the list row's invoice, as one more column of the list
 * query. The account and kind are kept out of the planner's index choice (`+`):
 * offered them, it walks every credit note of the account for each row instead
 * of the invoice's own few through the credit_of index.
 */
export const CREDITED_COLUMN =
  "(SELECT ROUND(COALESCE(SUM(c.grand_total), 0), 2) FROM invoices c WHERE c.credit_of = invoices.id AND +c.user_id = invoices.user_id AND +c.doc_type = 'credit_note') AS credited";

/**
 * The same sum for many invoices at once: the account's credit notes summed
 * per credited invoice once and joined to `invoices`, instead of a lookup per
 * row. Its `?` is the account, bound where it stands in the statement's text.
 */
export const CREDIT_SUMS_JOIN =
  'LEFT JOIN (SELECT credit_of AS credited_id, ROUND(SUM(grand_total), 2) AS credit_sum FROM invoices ' +
  "WHERE user_id = ? AND doc_type = 'credit_note' AND credit_of IS NOT NULL GROUP BY credit_of) credits " +
  'ON credits.credited_id = invoices.id';

/** `credited` read from CREDIT_SUMS_JOIN. */
export const JOINED_CREDITED = 'COALESCE(credits.credit_sum, 0.0) AS credited';

const money = (x: number): string => (toCents(x) / 100).toFixed(2);

export async function creditNotesOf(ctx: DataContext, invoiceId: string): Promise<CreditNoteRef[]> {
  return ctx.db.select<CreditNoteRef>(
    "SELECT id, number, issue_date, grand_total FROM invoices WHERE credit_of = ? AND user_id = ? AND doc_type = 'credit_note' " +
      'ORDER BY issue_date ASC, created_at ASC',
    [invoiceId, ctx.userId],
  );
}

/** The sum of the credit notes' totals, in whole cents so that many notes add up exactly. */
export function creditedSum(notes: readonly CreditNoteRef[], leaveOutId?: string | null): number {
  let cents = 0;
  for (const note of notes) if (note.id !== leaveOutId) cents += toCents(note.grand_total);
  return cents / 100;
}

export async function creditedInvoice(
  ctx: DataContext,
  id: string | null | undefined,
): Promise<CreditNoteRef | null> {
  return ownRow<'invoices', CreditNoteRef>(
    ctx,
    'invoices',
    id,
    'id, number, issue_date, grand_total',
  );
}

/**
 * The invoice a credit note may credit, checked against what its other
 * credit notes already took: an issued invoice whose total still covers this
 * note. `noteId` is the note being edited, left out of the sum.
 */
export async function checkCreditNote(
  ctx: DataContext,
  invoiceId: string | null | undefined,
  total: number,
  noteId: string | null,
): Promise<InvoiceRow> {
  const rows = invoiceId
    ? await ctx.db.select<InvoiceRow>('SELECT * FROM invoices WHERE id = ? AND user_id = ?', [
        invoiceId,
        ctx.userId,
      ])
    : [];
  const invoice = rows[0];
  if (!invoice) throw new AppError('The invoice to credit was not found.');
  if (invoice.doc_type !== 'invoice' || invoice.state === 'Draft') {
    throw new AppError('Only an issued invoice can be credited.');
  }
  const earlier = creditedSum(await creditNotesOf(ctx, invoice.id), noteId);
  const left = (toCents(invoice.grand_total) - toCents(earlier)) / 100;
  if (toCents(total) > toCents(left)) {
    throw new AppError(
      `The credit note (${money(total)}) cannot exceed what is left to credit on ${invoice.number} (${money(left)}).`,
    );
  }
  return invoice;
}

/** An invoice with credit notes keeps a total that covers them and stays issued. */
export async function checkCreditedEdit(
  ctx: DataContext,
  invoice: InvoiceRow,
  total: number,
  state: string,
  currency: string,
): Promise<void> {
  const credited = creditedSum(await creditNotesOf(ctx, invoice.id));
  if (credited === 0) return;
  if (toCents(total) < toCents(credited)) {
    throw new AppError(
      `Grand total (${money(total)}) cannot be less than the amount already credited (${money(credited)}). ` +
        'Delete a credit note first.',
    );
  }
  if (state === 'Draft')
    throw new AppError('An invoice with credit notes cannot go back to draft.');
  if (currency !== invoice.currency)
    throw new AppError('The currency of an invoice with credit notes cannot change.');
}

/** Deleting a credited invoice would orphan its credit notes, so it is refused by name. */
export async function checkDeletable(ctx: DataContext, invoice: InvoiceRow): Promise<void> {
  if (invoice.doc_type !== 'invoice') return;
  const notes = await creditNotesOf(ctx, invoice.id);
  if (notes.length === 0) return;
  const names = notes.map((n) => n.number).join(', ');
  const word = notes.length === 1 ? 'credit note' : 'credit notes';
  throw new AppError(
    `${invoice.number} cannot be deleted: it has the ${word} ${names}. Delete ${notes.length === 1 ? 'it' : 'them'} first.`,
  );
}
