import { balanceDue, toCents } from '../../core';
import type { ClientListRow, DocumentListRow } from '../../core';

/** One amount in one currency; lists of these keep the order currencies first appear in. */
export interface CurrencyAmount {
  currency: string;
  amount: number;
}

/** What the client list shows beside each client. */
export interface ClientSummary {
  invoices: number;
  /** Per currency, in order of first appearance among non-draft invoices; zero amounts kept. */
  outstanding: CurrencyAmount[];
}

/** The profile's three figures for one currency. */
export interface CurrencyTotals {
  currency: string;
  invoiced: number;
  paid: number;
  outstanding: number;
}

type Row = Pick<
  DocumentListRow,
  'client_id' | 'doc_type' | 'state' | 'currency' | 'grand_total' | 'amount_paid'
> & {
  credited?: number;
};

// An overpaid invoice owes nothing; it must not lower what other invoices still owe.
function owed(row: Row): number {
  return Math.max(0, balanceDue(row));
}

// Sums run in whole cents so long lists add up without binary drift.
function addCents(list: CurrencyAmount[], currency: string, amount: number): void {
  const entry = list.find((e) => e.currency === currency);
  if (entry) entry.amount = (toCents(entry.amount) + toCents(amount)) / 100;
  else list.push({ currency, amount: toCents(amount) / 100 });
}

/** Invoice counts (drafts included) and money still owed, per client id, from the list rows in list order. */
export function clientSummaries(rows: readonly Row[]): Map<string, ClientSummary> {
  const byClient = new Map<string, ClientSummary>();
  for (const row of rows) {
    if (!row.client_id || row.doc_type !== 'invoice') continue;
    let summary = byClient.get(row.client_id);
    if (!summary) {
      summary = { invoices: 0, outstanding: [] };
      byClient.set(row.client_id, summary);
    }
    summary.invoices += 1;
    if (row.state !== 'Draft') addCents(summary.outstanding, row.currency, owed(row));
  }
  return byClient;
}

/** A client as its list row shows it: what is searched, counted and owed. */
export interface ClientListEntry extends Pick<
  ClientListRow,
  'id' | 'name' | 'company' | 'email' | 'phone' | 'invoices'
> {
  /** Only the currencies still owed in, the newest issued invoice's first. */
  owing: CurrencyAmount[];
}

/** The clients list from its rows, each client's currencies folded into its one entry. */
export function clientEntries(rows: readonly ClientListRow[]): ClientListEntry[] {
  const entries: ClientListEntry[] = [];
  let last: ClientListEntry | undefined;
  for (const { currency, owed_cents, ...client } of rows) {
    if (last?.id !== client.id) {
      last = { ...client, owing: [] };
      entries.push(last);
    }
    if (currency !== null && owed_cents !== null)
      last.owing.push({ currency, amount: owed_cents / 100 });
  }
  return entries;
}

/** Invoiced, paid and outstanding per currency over a client's issued invoices (quotations and drafts left out). */
export function currencyTotals(rows: readonly Row[]): CurrencyTotals[] {
  const totals: CurrencyTotals[] = [];
  for (const row of rows) {
    if (row.doc_type !== 'invoice' || row.state === 'Draft') continue;
    let entry = totals.find((t) => t.currency === row.currency);
    if (!entry) {
      entry = { currency: row.currency, invoiced: 0, paid: 0, outstanding: 0 };
      totals.push(entry);
    }
    // Net of credit notes, like every invoiced figure.
    entry.invoiced =
      (toCents(entry.invoiced) + toCents(row.grand_total) - toCents(row.credited ?? 0)) / 100;
    entry.paid = (toCents(entry.paid) + toCents(row.amount_paid)) / 100;
    entry.outstanding = (toCents(entry.outstanding) + toCents(owed(row))) / 100;
  }
  return totals;
}

/** The lower-cased search term a client must contain; empty matches all. */
export function clientMatches(
  client: { name: string; company: string; email: string; phone: string },
  term: string,
): boolean {
  if (!term) return true;
  return [client.name, client.company, client.email, client.phone].some((v) =>
    (v ?? '').toLowerCase().includes(term),
  );
}
