export * from './errors';
export * from './money';
export * from './dates';
export * from './text';
export * from './types';
export * from './schema';
export * from './auth';
export * from './dataService';
export * from './status';
export type {
  ClientListRow,
  DocumentListFilter,
  DocumentListRow,
  PaymentListRow,
} from './listQueries';
export type {
  CurrencyPosition,
  DocumentPage,
  DocumentQuery,
  PaymentQuery,
  ReceivedCents,
} from './listPages';
export type { InvoiceSums, MonthCents } from './dashboardQueries';
export type { DataContext, Statement } from './statements';
export type { ClientFields, ClientInput, SettingsInput, SettingsKey } from './settingsClients';
export { SETTINGS_KEYS, LOGO_MAX_CHARS, businessFields, clientParts } from './settingsClients';
export * from './partyDetails';
export * from './countries';
export type {
  DocumentCopy,
  DocumentInput,
  LineItemInput,
  SavedColumn,
  StoredItem,
} from './documents';
export { NEW_DOCUMENT_FIELDS, NEW_LINE_ITEM } from './documents';
export { TEMPLATES } from './fields';
export type { PaymentInput } from './payments';
export { DEFAULT_PAYMENT_LIMIT, refundDue } from './payments';
export type { BackupDocument, CheckedBackup, RestoreResult } from './backup';
export { BACKUP_APP, BACKUP_VERSION, NEWER_BACKUP, checkBackup, readBackup } from './backup';
export type { SavedItemInput } from './savedItems';
export * from './lineCodes';
export * from './itemMatch';
export * from './recurrence';
export type {
  MadeInvoice,
  MadeInvoiceRow,
  RunFailure,
  RunResult,
  ScheduleSettingsInput,
} from './recurring';
export { SCHEDULE_TEMPLATE_COLUMNS } from './recurring';
export * from './reminderText';
export * from './statement';
export { DEFAULT_REMINDERS } from './schema';
export { backupChunks } from './backupText';
