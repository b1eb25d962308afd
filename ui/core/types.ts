// Row shapes as the database hands them back. Every table type lists its columns
// (its own, and those of the shared parts it extends) in the order the CREATE
// TABLE statements declare them, so a `SELECT *` row and these types read the
// same way.

export type DocType = 'invoice' | 'quotation' | 'credit_note';
export type DocState = 'Draft' | 'Sent';
export type DiscountType = 'percent' | 'amount';
export type TemplateName = 'classic' | 'modern' | 'minimal';
export type EInvoiceSyntax = 'cii' | 'ubl';

/** One local account (`users`). */
export interface UserRow {
  id: string;
  email: string;
  name: string;
  password_hash: string;
  recovery_hash: string;
  created_at: string;
}

/** The structured address of the business or a client, among its table's later columns. */
export interface PartyAddressColumns {
  street: string;
  post_code: string;
  city: string;
  country: string;
  vat_id: string;
  electronic_address: string;
}

/** The business profile and the defaults for new documents (`settings`). */
export interface SettingsRow extends PartyAddressColumns {
  user_id: string;
  business_name: string;
  logo: string;
  address: string;
  email: string;
  phone: string;
  website: string;
  tax_id: string;
  default_currency: string;
  invoice_prefix: string;
  quote_prefix: string;
  next_invoice_no: number;
  next_quote_no: number;
  payment_terms: string;
  default_notes: string;
  default_tax_rate: number;
  tax_label: string;
  default_due_days: number;
  template: string;
  guest_post_fields: number;
  last_backup_at: string;
  credit_prefix: string;
  next_credit_no: number;
  reminder_first: string;
  reminder_second: string;
  reminder_final: string;
  iban: string;
  bic: string;
  account_name: string;
  /** 1: "Download PDF" embeds the e-invoice. */
  einvoice_in_pdf: number;
  einvoice_syntax: EInvoiceSyntax;
}

/** One entry of the client book (`clients`). */
export interface ClientRow extends PartyAddressColumns {
  id: string;
  user_id: string;
  name: string;
  company: string;
  email: string;
  address: string;
  phone: string;
  created_at: string;
  updated_at: string;
  buyer_reference: string;
}

/** The client and wording of a document, kept in the same columns by a recurring schedule's template. */
export interface TemplateFields {
  client_name: string;
  client_company: string;
  client_email: string;
  client_address: string;
  client_phone: string;
  notes: string;
  terms: string;
  template: string;
  tax_label: string;
}

/** The buyer's e-invoice details a document or a schedule copies: the last columns of both tables. */
export interface BuyerCopy {
  client_street: string;
  client_post_code: string;
  client_city: string;
  client_country: string;
  client_vat_id: string;
  client_electronic_address: string;
  buyer_reference: string;
  order_reference: string;
}

/** An invoice or a quotation (`invoices`). */
export interface InvoiceRow extends TemplateFields, BuyerCopy {
  id: string;
  user_id: string;
  client_id: string | null;
  doc_type: DocType;
  number: string;
  issue_date: string;
  due_date: string;
  currency: string;
  state: DocState;
  biz_name: string;
  biz_logo: string;
  biz_address: string;
  biz_email: string;
  biz_phone: string;
  biz_website: string;
  biz_tax_id: string;
  subtotal: number;
  discount_total: number;
  tax_total: number;
  grand_total: number;
  amount_paid: number;
  converted_to: string | null;
  created_at: string;
  updated_at: string;
  /** On a credit note, the invoice it credits. */
  credit_of: string | null;
  biz_street: string;
  biz_post_code: string;
  biz_city: string;
  biz_country: string;
  biz_vat_id: string;
  biz_electronic_address: string;
  biz_iban: string;
  biz_bic: string;
  biz_account_name: string;
}

/** A line item of a document (`invoice_items`). */
export interface InvoiceItemRow {
  id: string;
  invoice_id: string;
  position: number;
  name: string;
  description: string;
  quantity: number;
  unit_price: number;
  discount: number;
  discount_type: DiscountType;
  tax_rate: number;
  target_url: string;
  anchor_text: string;
  live_link: string;
  unit: string;
  /** An EN 16931 VAT category code; empty reads as S above a zero rate and Z at zero. */
  vat_category: string;
  vat_exemption_reason: string;
}

/** A payment received against an invoice (`payments`). */
export interface PaymentRow {
  id: string;
  user_id: string;
  invoice_id: string;
  amount: number;
  date: string;
  method: string;
  reference: string;
  note: string;
  is_adjustment: number;
  created_at: string;
  /** Money paid back to the client; its amount is negative. */
  is_refund: number;
}

export type ReminderTemplate = 'first' | 'second' | 'final';
export type ReminderChannel = 'email' | 'whatsapp';

/** A payment reminder that was prepared for an invoice (`reminders`). */
export interface ReminderRow {
  id: string;
  user_id: string;
  invoice_id: string;
  date: string;
  template: ReminderTemplate;
  channel: ReminderChannel;
  created_at: string;
}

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
 * details, notes, terms, tax label) are left out. Columns in this order.
 */
export interface InvoiceListRow {
  id: string;
  user_id: string;
  client_id: string | null;
  doc_type: DocType;
  number: string;
  issue_date: string;
  due_date: string;
  currency: string;
  state: DocState;
  biz_name: string;
  client_name: string;
  client_company: string;
  client_email: string;
  client_phone: string;
  client_address: string;
  subtotal: number;
  discount_total: number;
  tax_total: number;
  grand_total: number;
  amount_paid: number;
  converted_to: string | null;
  template: string;
  created_at: string;
  updated_at: string;
  credit_of: string | null;
  /** The sum of the credit notes of an invoice, summed when read; 0 for other documents. */
  credited: number;
}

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
export interface SavedItemRow {
  id: string;
  user_id: string;
  name: string;
  description: string;
  unit_price: number;
  currency: string;
  tax_rate: number;
  discount: number;
  discount_type: DiscountType;
  unit: string;
  created_at: string;
  updated_at: string;
  vat_category: string;
  vat_exemption_reason: string;
}

export type Frequency = 'day' | 'week' | 'month' | 'year';
export type EndKind = 'never' | 'count' | 'date';

/** A recurring schedule with its template's document fields (`recurring_schedules`). */
export interface ScheduleRow extends TemplateFields, BuyerCopy {
  id: string;
  user_id: string;
  client_id: string | null;
  currency: string;
  grand_total: number;
  frequency: Frequency;
  interval_count: number;
  anchor_day: number;
  start_date: string;
  next_issue_date: string;
  end_kind: EndKind;
  end_count: number;
  end_date: string;
  made_state: DocState;
  due_days: number;
  active: number;
  made_count: number;
  last_error: string;
  created_at: string;
  updated_at: string;
}

/** A line item of a schedule's template (`recurring_items`); the same columns as a document's. */
export type ScheduleItemRow = Omit<InvoiceItemRow, 'invoice_id'> & { schedule_id: string };

/** One period a schedule has made, and the invoice made for it (`recurring_made`). */
export interface MadeRow {
  schedule_id: string;
  period_date: string;
  invoice_id: string;
  made_at: string;
}
