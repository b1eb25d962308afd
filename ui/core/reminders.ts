import { AppError } from './errors';
import { nowIso, todayIso } from './dates';
import { paymentStatus } from './money';
import { newId } from './text';
import type { ReminderChannel, ReminderRow, ReminderTemplate } from './types';
import type { DataContext } from './statements';
import { insertRow } from './schema';
import { REMINDER_TEMPLATES } from './reminderText';
import { getInvoice } from './documents';

const CHANNELS: readonly ReminderChannel[] = ['email', 'whatsapp'];

/** Records that a reminder was prepared; only an overdue invoice is chased. */
export async function recordReminder(
  ctx: DataContext,
  invoiceId: string,
  template: ReminderTemplate,
  channel: ReminderChannel,
  today: string = todayIso(),
): Promise<ReminderRow> {
  const doc = await getInvoice(ctx, invoiceId);
  if (!doc || doc.doc_type !== 'invoice') throw new AppError('Invoice not found.');
  if (doc.state === 'Draft' || paymentStatus(doc, today) !== 'Overdue') {
    throw new AppError('Only an overdue invoice can be reminded.');
  }
  if (!REMINDER_TEMPLATES.includes(template)) throw new AppError('Choose a reminder template.');
  if (!CHANNELS.includes(channel)) throw new AppError('Choose how to send the reminder.');
  const row: ReminderRow = {
    id: newId(),
    user_id: ctx.userId,
    invoice_id: doc.id,
    date: today,
    template,
    channel,
    created_at: nowIso(),
  };
  await insertRow(ctx.db, 'reminders', { ...row });
  return row;
}
