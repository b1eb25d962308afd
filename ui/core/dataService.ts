import type { BatchOptions, Sql } from '../platform';
import type {
  ClientRow,
  DocType,
  InvoiceDoc,
  ReminderChannel,
  ReminderRow,
  ReminderTemplate,
  InvoiceListRow,
  PaymentRegisterRow,
  SavedItemRow,
  ScheduleItemRow,
  ScheduleRow,
  SettingsRow,
} from './types';
import type { DataContext } from './statements';
import * as settingsClients from './settingsClients';
import type { ClientFields, ClientInput, SettingsInput } from './settingsClients';
import * as documents from './documents';
import * as listQueries from './listQueries';
import * as listPages from './listPages';
import * as dashboardQueries from './dashboardQueries';
import type { DocumentCopy, DocumentInput } from './documents';
import * as payments from './payments';
import type { PaymentInput } from './payments';
import * as savedItems from './savedItems';
import type { SavedItemInput } from './savedItems';
import * as recurring from './recurring';
import type { MadeInvoiceRow, RunResult, ScheduleSettingsInput } from './recurring';
import * as reminders from './reminders';
import * as statement from './statement';
import type { StatementDoc, StatementPayment } from './statement';
import * as backup from './backup';
import type { BackupDocument, RestoreResult } from './backup';

/**
 * The signed-in account's business data. Bound to one account for its whole
 * life: every statement it sends names that account or a document first found
 * for it, so no other account's rows are ever read or written.
 */
export class DataService implements DataContext {
  constructor(
    readonly db: Sql,
    readonly userId: string,
  ) {}

  // Settings and clients
  getSettings(): Promise<SettingsRow> {
    return settingsClients.getSettings(this);
  }
  saveSettings(record: SettingsInput): Promise<SettingsRow> {
    return settingsClients.saveSettings(this, record);
  }
  listClients(): Promise<ClientRow[]> {
    return settingsClients.listClients(this);
  }
  getClient(id: string): Promise<ClientRow | null> {
    return settingsClients.getClient(this, id);
  }
  validateClient(input: ClientInput): ClientFields {
    return settingsClients.validateClient(input);
  }
  saveClient(input: ClientInput): Promise<ClientRow> {
    return settingsClients.saveClient(this, input);
  }
  deleteClient(id: string): Promise<void> {
    return settingsClients.deleteClient(this, id);
  }

  // Invoices and quotations
  listInvoices(): Promise<InvoiceListRow[]> {
    return documents.listInvoices(this);
  }
  /** The narrow rows the list screens read, in list order. */
  listDocumentRows(
    filter?: listQueries.DocumentListFilter,
  ): Promise<listQueries.DocumentListRow[]> {
    return listQueries.listDocumentRows(this, filter);
  }
  /** The clients list's rows: a few columns, the invoice count and what is owed per currency. */
  clientListRows(): Promise<listQueries.ClientListRow[]> {
    return listQueries.clientListRows(this);
  }
  listPaymentRows(limit: number): Promise<listQueries.PaymentListRow[]> {
    return listQueries.listPaymentRows(this, limit);
  }
  creditedNumbers(): Promise<Map<string, string>> {
    return listQueries.creditedNumbers(this);
  }
  documentPage(
    query: listPages.DocumentQuery,
    limit: number | null,
  ): Promise<listPages.DocumentPage> {
    return listPages.documentPage(this, query, limit);
  }
  currencyPositions(docType?: DocType): Promise<listPages.CurrencyPosition[]> {
    return listPages.currencyPositions(this, docType);
  }
  paymentRows(
    query: listPages.PaymentQuery,
    limit: number,
    shown: number,
  ): Promise<listQueries.PaymentListRow[]> {
    return listPages.paymentRows(this, query, limit, shown);
  }
  paymentSums(query: listPages.PaymentQuery, limit: number): Promise<listPages.ReceivedCents[]> {
    return listPages.paymentSums(this, query, limit);
  }
  invoiceSums(currency: string, today: string): Promise<dashboardQueries.InvoiceSums> {
    return dashboardQueries.invoiceSums(this, currency, today);
  }
  monthSums(
    currency: string,
    first: string,
    last: string,
    paymentLimit: number,
  ): Promise<dashboardQueries.MonthCents[]> {
    return dashboardQueries.monthSums(this, currency, first, last, paymentLimit);
  }
  overdueRows(
    currency: string,
    today: string,
    limit: number,
  ): Promise<listQueries.DocumentListRow[]> {
    return dashboardQueries.overdueRows(this, currency, today, limit);
  }
  recentInvoiceRows(limit: number): Promise<listQueries.DocumentListRow[]> {
    return dashboardQueries.recentInvoiceRows(this, limit);
  }
  getInvoice(id: string): Promise<InvoiceDoc | null> {
    return documents.getInvoice(this, id);
  }
  peekNextNumber(docType: string): Promise<string> {
    return documents.peekNextNumber(this, docType);
  }
  takeNextNumber(docType: string): Promise<string> {
    return documents.takeNextNumber(this, docType);
  }
  numberTaken(number: string, leaveOutId?: string | null): Promise<boolean> {
    return documents.numberTaken(this, number, leaveOutId);
  }
  validateInvoice(input: DocumentInput): void {
    documents.validateInvoice(input);
  }
  saveInvoice(input: DocumentInput, id?: string | null): Promise<InvoiceDoc> {
    return documents.saveInvoice(this, input, id);
  }
  inputFrom(doc: InvoiceDoc): DocumentCopy {
    return documents.inputFrom(doc);
  }
  duplicateInvoice(id: string): Promise<InvoiceDoc> {
    return documents.duplicateInvoice(this, id);
  }
  convertQuotation(id: string): Promise<InvoiceDoc> {
    return documents.convertQuotation(this, id);
  }
  deleteInvoice(id: string): Promise<void> {
    return documents.deleteInvoice(this, id);
  }

  // Payments
  addPayment(documentId: string, input: PaymentInput): Promise<InvoiceDoc> {
    return payments.addPayment(this, documentId, input);
  }
  recalcPaid(documentId: string): Promise<void> {
    return payments.recalcPaid(this, documentId);
  }
  deletePayment(paymentId: string): Promise<void> {
    return payments.deletePayment(this, paymentId);
  }
  listPayments(limit?: number, since?: string): Promise<PaymentRegisterRow[]> {
    return payments.listPayments(this, limit, since);
  }
  addRefund(documentId: string, input: PaymentInput): Promise<InvoiceDoc> {
    return payments.addRefund(this, documentId, input);
  }

  // Reminders and statements
  recordReminder(
    invoiceId: string,
    template: ReminderTemplate,
    channel: ReminderChannel,
  ): Promise<ReminderRow> {
    return reminders.recordReminder(this, invoiceId, template, channel);
  }
  statementData(clientId: string): Promise<{ docs: StatementDoc[]; payments: StatementPayment[] }> {
    return statement.statementData(this, clientId);
  }

  // Saved items
  listSavedItems(): Promise<SavedItemRow[]> {
    return savedItems.listSavedItems(this);
  }
  findSavedItemByName(name: string): Promise<SavedItemRow | null> {
    return savedItems.findSavedItemByName(this, name);
  }
  saveSavedItem(input: SavedItemInput): Promise<SavedItemRow> {
    return savedItems.saveSavedItem(this, input);
  }
  saveItemByName(input: SavedItemInput): Promise<SavedItemRow> {
    return savedItems.saveItemByName(this, input);
  }
  deleteSavedItem(id: string): Promise<void> {
    return savedItems.deleteSavedItem(this, id);
  }

  // Recurring invoices
  listSchedules(): Promise<ScheduleRow[]> {
    return recurring.listSchedules(this);
  }
  getSchedule(id: string): Promise<ScheduleRow | null> {
    return recurring.getSchedule(this, id);
  }
  getScheduleItems(id: string): Promise<ScheduleItemRow[]> {
    return recurring.getScheduleItems(this, id);
  }
  scheduleFromInvoice(invoiceId: string, input: ScheduleSettingsInput): Promise<ScheduleRow> {
    return recurring.scheduleFromInvoice(this, invoiceId, input);
  }
  updateScheduleSettings(id: string, input: ScheduleSettingsInput): Promise<ScheduleRow> {
    return recurring.updateScheduleSettings(this, id, input);
  }
  saveTemplate(id: string, input: DocumentInput): Promise<ScheduleRow> {
    return recurring.saveTemplate(this, id, input);
  }
  setScheduleActive(id: string, active: boolean): Promise<void> {
    return recurring.setScheduleActive(this, id, active);
  }
  deleteSchedule(id: string): Promise<void> {
    return recurring.deleteSchedule(this, id);
  }
  listMade(scheduleId: string): Promise<MadeInvoiceRow[]> {
    return recurring.listMade(this, scheduleId);
  }
  recentMade(limit?: number): Promise<MadeInvoiceRow[]> {
    return recurring.recentMade(this, limit);
  }
  makeDueInvoices(today?: string): Promise<RunResult> {
    return recurring.makeDueInvoices(this, today);
  }

  // Backups
  exportData(): Promise<BackupDocument> {
    return backup.exportData(this);
  }
  importData(doc: unknown, options?: BatchOptions): Promise<RestoreResult> {
    return backup.importData(this, doc, options);
  }
}
