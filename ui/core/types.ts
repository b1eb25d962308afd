// Row shapes as the database hands them back, read from the columns in
// fields.ts: each lists its columns in table order, so a `SELECT *` row and
// these types read the same way.
import type { ColumnsWith, Row, TableColumns } from './fields';

export type {
  DiscountType,
  DocState,
  DocType,
  EInvoiceSyntax,
  EndKind,
  Frequency,
  ReminderChannel,
  ReminderTemplate,
  TemplateName,
} from './fields';

/** One local account (`users`). */
export type UserRow = Row<'users'>;

/** The business profile and the defaults for new documents (`settings`). */
export type SettingsRow = Row<'settings'>;

/** One entry of the client book (`clients`). */
export type ClientRow = Row<'clients'>;

/** An invoice, a quotation or a credit note (`invoices`). */
export type InvoiceRow = Row<'invoices'>;

/** A line item of a document (`invoice_items`). */
export type InvoiceItemRow = Row<'invoice_items'>;

/** A payment received against an invoice (`payments`). */
export type PaymentRow = Row<'payments'>;

/** A payment reminder that was prepared for an invoice (`reminders`). */
export type ReminderRow = Row<'reminders'>;

/** A credit note as the credited invoice lists it. */
export interface CreditNoteRef {
  id: string;
  number: string;
  issue_date: string;
  grand_total: number;
}

/** One applied schema version (`_migrations`). */
export interface MigrationRow {
  version: number;
  applied_at: string;
}

/**
 * A document as the lists show it: the heavy columns (logo, the other business
 * details, notes, terms, tax label) are left out.
 */
export type InvoiceListRow = Pick<InvoiceRow, ColumnsWith<TableColumns<'invoices'>, 'list'>> & {
  /** The sum of the credit notes of an invoice, summed when read; 0 for other documents. */
  credited: number;
};

/**
 * A full document: its row, its items by position, its payments newest first;
 * for an invoice its credit notes and reminders oldest first, and for a
 * credit note the invoice it credits.
 */
export type InvoiceDoc = InvoiceRow & {
  items: InvoiceItemRow[];
  payments: PaymentRow[];
  credited: number;
  credit_notes: CreditNoteRef[];
  reminders: ReminderRow[];
  credited_invoice: CreditNoteRef | null;
};

/** A payment with the number, client and currency of the invoice it pays. */
export type PaymentRegisterRow = PaymentRow & {
  number: string;
  client_name: string;
  currency: string;
};

/** A saved item of the account's catalogue (`saved_items`); an empty currency fits every document. */
export type SavedItemRow = Row<'saved_items'>;

/** A recurring schedule with its template's document fields (`recurring_schedules`). */
export type ScheduleRow = Row<'recurring_schedules'>;

/** A line item of a schedule's template (`recurring_items`); the same columns as a document's. */
export type ScheduleItemRow = Row<'recurring_items'>;

/** One period a schedule has made, and the invoice made for it (`recurring_made`). */
export type MadeRow = Row<'recurring_made'>;
