import { toCents } from './money';
import { daysOverdue } from './reminderText';
import type { DataContext } from './statements';
import type { DocType, DocState } from './types';

// A client's statement: every invoice, credit note, payment and refund of one
// currency as movements of what the client owes. An invoice adds its total, a
// credit note and a payment take theirs off, a refund (a negative payment)
// adds back. The balance after the last movement up to a date is therefore
// the sum of the open balances of that client's invoices on that date.

export interface StatementDoc {
  id: string;
  doc_type: DocType;
  state: DocState;
  number: string;
  issue_date: string;
  due_date: string;
  currency: string;
  grand_total: number;
  credit_of: string | null;
}

export interface StatementPayment {
  invoice_id: string;
  amount: number;
  date: string;
  method: string;
  is_refund: number;
}

export type MovementKind = 'Invoice' | 'Credit note' | 'Payment' | 'Refund';

export interface StatementLine {
  date: string;
  kind: MovementKind;
  /** The document's number, or the paid invoice's number for payments and refunds. */
  number: string;
  detail: string;
  /** Signed: what it adds to the client's balance. */
  amount: number;
  balance: number;
}

export interface OpenInvoice {
  number: string;
  issue_date: string;
  due_date: string;
  balance: number;
  days_overdue: number;
}

export interface ClientStatement {
  currency: string;
  from: string;
  to: string;
  opening: number;
  lines: StatementLine[];
  closing: number;
  open: OpenInvoice[];
}

interface Movement {
  date: string;
  kind: MovementKind;
  number: string;
  detail: string;
  invoiceId: string;
  cents: number;
}

// On one day the document comes before what settles it.
const KIND_ORDER: Record<MovementKind, number> = {
  Invoice: 0,
  'Credit note': 1,
  Payment: 2,
  Refund: 3,
};

function movements(
  docs: readonly StatementDoc[],
  payments: readonly StatementPayment[],
  currency: string,
): {
  list: Movement[];
  invoices: Map<string, StatementDoc>;
} {
  const invoices = new Map<string, StatementDoc>();
  for (const d of docs) {
    if (d.doc_type === 'invoice' && d.state !== 'Draft' && d.currency === currency)
      invoices.set(d.id, d);
  }
  const list: Movement[] = [];
  for (const inv of invoices.values()) {
    const detail = inv.due_date ? `Due ${inv.due_date}` : '';
    list.push({
      date: inv.issue_date,
      kind: 'Invoice',
      number: inv.number,
      detail,
      invoiceId: inv.id,
      cents: toCents(inv.grand_total),
    });
  }
  for (const note of docs) {
    const invoice =
      note.doc_type === 'credit_note' && note.credit_of ? invoices.get(note.credit_of) : undefined;
    if (!invoice) continue;
    list.push({
      date: note.issue_date,
      kind: 'Credit note',
      number: note.number,
      detail: `Credits ${invoice.number}`,
      invoiceId: invoice.id,
      cents: -toCents(note.grand_total),
    });
  }
  for (const p of payments) {
    const invoice = invoices.get(p.invoice_id);
    if (!invoice) continue;
    list.push({
      date: p.date,
      kind: p.is_refund ? 'Refund' : 'Payment',
      number: invoice.number,
      detail: p.method,
      invoiceId: invoice.id,
      cents: -toCents(p.amount),
    });
  }
  // Sort is stable, so movements of one day and kind keep the order they came in.
  list.sort((a, b) =>
    a.date < b.date ? -1 : a.date > b.date ? 1 : KIND_ORDER[a.kind] - KIND_ORDER[b.kind],
  );
  return { list, invoices };
}

export function buildStatement(
  docs: readonly StatementDoc[],
  payments: readonly StatementPayment[],
  currency: string,
  from: string,
  to: string,
): ClientStatement {
  const { list, invoices } = movements(docs, payments, currency);
  let opening = 0;
  let running = 0;
  const lines: StatementLine[] = [];
  const owed = new Map<string, number>();
  for (const m of list) {
    if (m.date > to) continue;
    owed.set(m.invoiceId, (owed.get(m.invoiceId) ?? 0) + m.cents);
    if (m.date < from) {
      opening += m.cents;
      continue;
    }
    if (lines.length === 0) running = opening;
    running += m.cents;
    lines.push({
      date: m.date,
      kind: m.kind,
      number: m.number,
      detail: m.detail,
      amount: m.cents / 100,
      balance: running / 100,
    });
  }
  const open: OpenInvoice[] = [];
  let closing = 0;
  for (const [id, cents] of owed) {
    closing += cents;
    if (cents === 0) continue;
    const inv = invoices.get(id) as StatementDoc;
    open.push({
      number: inv.number,
      issue_date: inv.issue_date,
      due_date: inv.due_date,
      balance: cents / 100,
      days_overdue: cents > 0 ? daysOverdue(inv.due_date, to) : 0,
    });
  }
  open.sort((a, b) => (a.issue_date < b.issue_date ? -1 : a.issue_date > b.issue_date ? 1 : 0));
  return { currency, from, to, opening: opening / 100, lines, closing: closing / 100, open };
}

/** The currencies of the client's issued invoices, most used first. */
export function statementCurrencies(docs: readonly StatementDoc[]): string[] {
  const counts = new Map<string, number>();
  for (const d of docs) {
    if (d.doc_type === 'invoice' && d.state !== 'Draft')
      counts.set(d.currency, (counts.get(d.currency) ?? 0) + 1);
  }
  return [...counts].sort((a, b) => b[1] - a[1]).map(([code]) => code);
}

/** The client's invoices, the credit notes of those invoices and every payment on them. */
export async function statementData(
  ctx: DataContext,
  clientId: string,
): Promise<{ docs: StatementDoc[]; payments: StatementPayment[] }> {
  const columns =
    'id, doc_type, state, number, issue_date, due_date, currency, grand_total, credit_of';
  const docs = await ctx.db.select<StatementDoc>(
    `SELECT ${columns} FROM invoices WHERE user_id = ? AND doc_type = 'invoice' AND client_id = ? ` +
      `UNION ALL SELECT ${columns} FROM invoices WHERE user_id = ? AND doc_type = 'credit_note' AND credit_of IN ` +
      "(SELECT id FROM invoices WHERE user_id = ? AND doc_type = 'invoice' AND client_id = ?)",
    [ctx.userId, clientId, ctx.userId, ctx.userId, clientId],
  );
  const payments = await ctx.db.select<StatementPayment>(
    'SELECT p.invoice_id, p.amount, p.date, p.method, p.is_refund FROM payments p JOIN invoices i ON i.id = p.invoice_id ' +
      'WHERE p.user_id = ? AND i.user_id = ? AND i.client_id = ? ORDER BY p.date ASC, p.created_at ASC',
    [ctx.userId, ctx.userId, clientId],
  );
  return { docs, payments };
}
