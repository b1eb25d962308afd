import type { BatchOptions, Sql } from '../platform';
import type {
  ClientRow,
  InvoiceDoc,
  InvoiceListRow,
  PaymentRegisterRow,
  SettingsRow,
} from './types';
import type { DataContext } from './statements';
import * as settingsClients from './settingsClients';
import type { ClientFields, ClientInput, SettingsInput } from './settingsClients';
import * as documents from './documents';
import type { DocumentCopy, DocumentInput } from './documents';
import * as payments from './payments';
import type { PaymentInput } from './payments';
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
  listPayments(limit?: number): Promise<PaymentRegisterRow[]> {
    return payments.listPayments(this, limit);
  }

  // Backups
  exportData(): Promise<BackupDocument> {
    return backup.exportData(this);
  }
  importData(doc: unknown, options?: BatchOptions): Promise<RestoreResult> {
    return backup.importData(this, doc, options);
  }
}
