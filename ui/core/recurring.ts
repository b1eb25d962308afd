import { AppError } from './errors';
import { documentTotals, readNumber } from './money';
import { addDays, nowIso, todayIso } from './dates';
import { cleanText, DATE_PATTERN, newId } from './text';
import type {
  EndKind,
  Frequency,
  InvoiceRow,
  MadeRow,
  ScheduleItemRow,
  ScheduleRow,
} from './types';
import {
  type DataContext,
  type Statement,
  insertStatement,
  updateStatement,
  ownRow,
  ownRows,
} from './statements';
import { partsOf } from './partyDetails';
import { columnsWith, TABLES } from './fields';
import {
  businessFields,
  clientParts,
  findClientByNameEmail,
  getClient,
  getSettings,
} from './settingsClients';
import {
  documentFields,
  type DocumentInput,
  getInvoice,
  type SavedColumn,
  numberTaken,
  storedItem,
  validateInvoice,
} from './documents';
import {
  anchorDayOf,
  duePeriods,
  FREQUENCIES,
  fillPlaceholders,
  nextIssueDate,
  placeholderValues,
} from './recurrence';

/** The parts of a schedule its own form edits; the template is edited in the document editor. */
export interface ScheduleSettingsInput {
  frequency?: string | null;
  interval_count?: unknown;
  next_issue_date?: string | null;
  end_kind?: string | null;
  end_count?: unknown;
  end_date?: string | null;
  made_state?: string | null;
  due_days?: unknown;
}

type ScheduleSettings = Pick<
  ScheduleRow,
  | 'frequency'
  | 'interval_count'
  | 'next_issue_date'
  | 'end_kind'
  | 'end_count'
  | 'end_date'
  | 'made_state'
  | 'due_days'
>;

export interface MadeInvoice {
  schedule_id: string;
  period_date: string;
  invoice_id: string;
  number: string;
}

export interface RunFailure {
  schedule_id: string;
  client_name: string;
  period_date: string;
  message: string;
}

export interface RunResult {
  made: MadeInvoice[];
  failures: RunFailure[];
}

/** A period another run has already made: its bookkeeping row is the one that collides. */
const PERIOD_TAKEN = 'recurring_made.schedule_id';
/** A number another save took between our look and our write. */
const NUMBER_TAKEN = 'invoices.user_id, invoices.number';
const NUMBER_ATTEMPTS = 5;

function isWhole(value: unknown, least: number, most: number): boolean {
  const n = readNumber(value);
  return Number.isInteger(n) && n >= least && n <= most;
}

export function validateScheduleSettings(input: ScheduleSettingsInput): ScheduleSettings {
  const frequency = String(input.frequency ?? '') as Frequency;
  if (!FREQUENCIES.includes(frequency)) throw new AppError('Please choose how often.', 'frequency');
  if (!isWhole(input.interval_count, 1, 999))
    throw new AppError('Please enter a whole number from 1 to 999.', 'interval_count');
  const next = String(input.next_issue_date ?? '');
  if (!DATE_PATTERN.test(next))
    throw new AppError('Next issue date is required.', 'next_issue_date');
  const endKind = String(input.end_kind ?? 'never') as EndKind;
  if (!['never', 'count', 'date'].includes(endKind))
    throw new AppError('Please choose when it ends.', 'end_kind');
  if (endKind === 'count' && !isWhole(input.end_count, 1, 9999)) {
    throw new AppError('Please enter how many invoices to make.', 'end_count');
  }
  const endDate = endKind === 'date' ? String(input.end_date ?? '') : '';
  if (endKind === 'date' && !DATE_PATTERN.test(endDate))
    throw new AppError('End date is required.', 'end_date');
  if (!isWhole(input.due_days ?? 0, 0, 3650))
    throw new AppError('Please enter a whole number.', 'due_days');
  return {
    frequency,
    interval_count: readNumber(input.interval_count),
    next_issue_date: next,
    end_kind: endKind,
    end_count: endKind === 'count' ? readNumber(input.end_count) : 0,
    end_date: endDate,
    made_state: input.made_state === 'Sent' ? 'Sent' : 'Draft',
    due_days: readNumber(input.due_days ?? 0),
  };
}

export async function listSchedules(ctx: DataContext): Promise<ScheduleRow[]> {
  return ownRows(ctx, 'recurring_schedules', 'next_issue_date ASC, created_at ASC');
}

export async function getSchedule(
  ctx: DataContext,
  id: string | null | undefined,
): Promise<ScheduleRow | null> {
  return ownRow(ctx, 'recurring_schedules', id);
}

export async function getScheduleItems(ctx: DataContext, id: string): Promise<ScheduleItemRow[]> {
  return ctx.db.select<ScheduleItemRow>(
    'SELECT * FROM recurring_items WHERE schedule_id = ? AND schedule_id IN (SELECT id FROM recurring_schedules WHERE user_id = ?) ORDER BY position ASC',
    [id, ctx.userId],
  );
}

/** The saved document columns a schedule's template keeps too: client, currency, texts and looks. */
export const SCHEDULE_TEMPLATE_COLUMNS = columnsWith('invoices', 'save').filter((column) =>
  Object.hasOwn(TABLES.recurring_schedules.columns, column),
) as (SavedColumn & keyof ScheduleRow)[];

/** The template's columns a document input fills, with their totals. */
function templateFields(input: DocumentInput) {
  const fields = documentFields(input);
  const items = (input.items ?? []).map(storedItem);
  const values = Object.fromEntries(
    SCHEDULE_TEMPLATE_COLUMNS.map((column) => [column, fields[column]]),
  ) as Pick<ScheduleRow, (typeof SCHEDULE_TEMPLATE_COLUMNS)[number]>;
  return { items, values: { ...values, grand_total: documentTotals(items).grand_total } };
}

function itemStatements(scheduleId: string, items: ReturnType<typeof storedItem>[]): Statement[] {
  return items.map((item, position) =>
    insertStatement('recurring_items', { id: newId(), schedule_id: scheduleId, position, ...item }),
  );
}

/** Starts a schedule whose template is a copy of the invoice; the invoice itself stays as it is. */
export async function scheduleFromInvoice(
  ctx: DataContext,
  invoiceId: string,
  input: ScheduleSettingsInput,
): Promise<ScheduleRow> {
  const settings = validateScheduleSettings(input);
  const invoice = await getInvoice(ctx, invoiceId);
  if (!invoice || invoice.doc_type !== 'invoice') throw new AppError('Invoice not found.');
  const { values, items } = templateFields(invoice);
  const id = newId();
  const now = nowIso();
  await ctx.db.batch([
    insertStatement('recurring_schedules', {
      id,
      user_id: ctx.userId,
      client_id: invoice.client_id,
      ...values,
      ...settings,
      anchor_day: anchorDayOf(settings.next_issue_date),
      start_date: settings.next_issue_date,
      active: 1,
      made_count: 0,
      last_error: '',
      created_at: now,
      updated_at: now,
    }),
    ...itemStatements(id, items),
  ]);
  return (await getSchedule(ctx, id)) as ScheduleRow;
}

/** A new next issue date sets the day of the month later steps keep; so does a first date not yet used. */
export async function updateScheduleSettings(
  ctx: DataContext,
  id: string,
  input: ScheduleSettingsInput,
): Promise<ScheduleRow> {
  const settings = validateScheduleSettings(input);
  const existing = await getSchedule(ctx, id);
  if (!existing) throw new AppError('Schedule not found.');
  const moved = settings.next_issue_date !== existing.next_issue_date;
  const record: Record<string, unknown> = { ...settings, last_error: '', updated_at: nowIso() };
  if (moved) record.anchor_day = anchorDayOf(settings.next_issue_date);
  if (moved && existing.made_count === 0) record.start_date = settings.next_issue_date;
  const update = updateStatement('recurring_schedules', record, 'id = ? AND user_id = ?', [
    id,
    ctx.userId,
  ]);
  await ctx.db.execute(update.sql, update.params);
  return (await getSchedule(ctx, id)) as ScheduleRow;
}

/** Stores the template edited in the document editor: its fields and its items together. */
export async function saveTemplate(
  ctx: DataContext,
  id: string,
  input: DocumentInput,
): Promise<ScheduleRow> {
  const existing = await getSchedule(ctx, id);
  if (!existing) throw new AppError('Schedule not found.');
  // The template is checked as the invoice it will make; dates and number come later.
  validateInvoice({ ...input, issue_date: existing.next_issue_date, due_date: '' });
  const { values, items } = templateFields(input);
  const linked = await getClient(ctx, input.client_id);
  const client =
    linked ?? (await findClientByNameEmail(ctx, values.client_name, values.client_email));
  await ctx.db.batch([
    updateStatement(
      'recurring_schedules',
      { ...values, client_id: client?.id ?? null, last_error: '', updated_at: nowIso() },
      'id = ? AND user_id = ?',
      [id, ctx.userId],
    ),
    { sql: 'DELETE FROM recurring_items WHERE schedule_id = ?', params: [id] },
    ...itemStatements(id, items),
  ]);
  return (await getSchedule(ctx, id)) as ScheduleRow;
}

export async function setScheduleActive(
  ctx: DataContext,
  id: string,
  active: boolean,
): Promise<void> {
  await ctx.db.execute(
    'UPDATE recurring_schedules SET active = ?, updated_at = ? WHERE id = ? AND user_id = ?',
    [active ? 1 : 0, nowIso(), id, ctx.userId],
  );
}

/** The invoices it made stay; only the schedule, its template and its bookkeeping go. */
export async function deleteSchedule(ctx: DataContext, id: string): Promise<void> {
  await ctx.db.execute('DELETE FROM recurring_schedules WHERE id = ? AND user_id = ?', [
    id,
    ctx.userId,
  ]);
}

export type MadeInvoiceRow = MadeRow &
  Pick<
    InvoiceRow,
    'number' | 'client_name' | 'grand_total' | 'amount_paid' | 'currency' | 'state' | 'due_date'
  >;

const MADE_COLUMNS =
  'SELECT m.*, i.number, i.client_name, i.grand_total, i.amount_paid, i.currency, i.state, i.due_date FROM recurring_made m ';

/** The invoices a schedule has made that still exist, newest period first. */
export async function listMade(ctx: DataContext, scheduleId: string): Promise<MadeInvoiceRow[]> {
  return ctx.db.select<MadeInvoiceRow>(
    MADE_COLUMNS +
      'JOIN invoices i ON i.id = m.invoice_id AND i.user_id = ? WHERE m.schedule_id = ? ORDER BY m.period_date DESC',
    [ctx.userId, scheduleId],
  );
}

/** The latest invoices any schedule of the account made, for the dashboard. */
export async function recentMade(ctx: DataContext, limit = 5): Promise<MadeInvoiceRow[]> {
  return ctx.db.select<MadeInvoiceRow>(
    MADE_COLUMNS +
      'JOIN invoices i ON i.id = m.invoice_id AND i.user_id = ? ORDER BY m.made_at DESC, m.period_date DESC LIMIT ?',
    [ctx.userId, limit],
  );
}

/** The first counter value at or after the stored one whose number no document holds yet. */
async function freeNumber(ctx: DataContext): Promise<{ number: string; counter: number }> {
  const settings = await getSettings(ctx);
  for (
    let counter = settings.next_invoice_no;
    counter < settings.next_invoice_no + 10000;
    counter++
  ) {
    const number = `${settings.invoice_prefix}${String(counter).padStart(4, '0')}`;
    if (!(await numberTaken(ctx, number))) return { number, counter };
  }
  throw new AppError('Could not generate a free invoice number.');
}

/** The invoice the schedule makes for the period starting on `period`, checked as any save is. */
async function madeInput(
  ctx: DataContext,
  schedule: ScheduleRow,
  period: string,
): Promise<DocumentInput> {
  const items = await getScheduleItems(ctx, schedule.id);
  const settings = await getSettings(ctx);
  const client = await getClient(ctx, schedule.client_id);
  const values = placeholderValues(period, schedule);
  const fill = (text: string) => fillPlaceholders(text, values);
  const input: DocumentInput = {
    doc_type: 'invoice',
    issue_date: period,
    due_date: addDays(period, schedule.due_days),
    currency: schedule.currency,
    state: schedule.made_state,
    client_name: client?.name ?? schedule.client_name,
    client_company: client?.company ?? schedule.client_company,
    client_email: client?.email ?? schedule.client_email,
    client_address: client?.address ?? schedule.client_address,
    client_phone: client?.phone ?? schedule.client_phone,
    ...clientParts(client ?? partsOf(schedule as unknown as Record<string, string>, 'client_')),
    buyer_reference: schedule.buyer_reference,
    order_reference: schedule.order_reference,
    ...businessFields(settings),
    notes: fill(schedule.notes),
    terms: fill(schedule.terms),
    template: schedule.template,
    tax_label: schedule.tax_label,
    items: items.map((item) => ({
      ...item,
      name: fill(item.name),
      description: fill(item.description),
    })),
  };
  validateInvoice(input);
  return input;
}

/**
 * Makes the invoice of one period and moves the schedule on, in one batch.
 * Gives null when another run made this period first.
 */
async function makeOne(
  ctx: DataContext,
  schedule: ScheduleRow,
  period: string,
): Promise<MadeInvoice | null> {
  const input = await madeInput(ctx, schedule, period);
  const items = (input.items ?? []).map(storedItem);
  const next = nextIssueDate(period, schedule);
  for (let attempt = 1; ; attempt++) {
    const { number, counter } = await freeNumber(ctx);
    const id = newId();
    const now = nowIso();
    const statements: Statement[] = [
      insertStatement('recurring_made', {
        schedule_id: schedule.id,
        period_date: period,
        invoice_id: id,
        made_at: now,
      }),
      insertStatement('invoices', {
        id,
        user_id: ctx.userId,
        client_id: schedule.client_id,
        doc_type: 'invoice',
        number,
        ...documentFields(input),
        ...documentTotals(items),
        amount_paid: 0,
        converted_to: null,
        created_at: now,
        updated_at: now,
      }),
      ...items.map((item, position) =>
        insertStatement('invoice_items', { id: newId(), invoice_id: id, position, ...item }),
      ),
      // Never backwards: a save in another window may have moved the counter further.
      {
        sql: 'UPDATE settings SET next_invoice_no = MAX(next_invoice_no, ?) WHERE user_id = ?',
        params: [counter + 1, ctx.userId],
      },
      {
        sql: "UPDATE recurring_schedules SET next_issue_date = ?, made_count = made_count + 1, last_error = '', updated_at = ? WHERE id = ? AND user_id = ? AND next_issue_date = ?",
        params: [next, now, schedule.id, ctx.userId, period],
      },
    ];
    try {
      await ctx.db.batch(statements);
      return { schedule_id: schedule.id, period_date: period, invoice_id: id, number };
    } catch (error) {
      const text = error instanceof Error ? error.message : String(error);
      if (text.includes(PERIOD_TAKEN)) {
        // Made before: by a run beside this one (which has already moved the
        // schedule on, so this changes nothing), or earlier, when the next
        // date was set back onto a made period. Either way it is passed over.
        await ctx.db.execute(
          'UPDATE recurring_schedules SET next_issue_date = ? WHERE id = ? AND user_id = ? AND next_issue_date = ?',
          [next, schedule.id, ctx.userId, period],
        );
        return null;
      }
      if (!text.includes(NUMBER_TAKEN) || attempt >= NUMBER_ATTEMPTS) throw error;
    }
  }
}

function messageOf(error: unknown): string {
  if (error instanceof Error) return error.message;
  return String(error);
}

/**
 * Makes every due invoice of every active schedule, oldest period first. Each
 * period is read afresh before it is made, so a run beside another one picks
 * up where that one got to. A failure stops its schedule at that period,
 * keeps the reason on the schedule, and lets the other schedules go on.
 */
export async function makeDueInvoices(
  ctx: DataContext,
  today: string = todayIso(),
): Promise<RunResult> {
  const result: RunResult = { made: [], failures: [] };
  for (const listed of await listSchedules(ctx)) {
    if (duePeriods(listed, today).length === 0) continue;
    for (;;) {
      const schedule = await getSchedule(ctx, listed.id);
      const period = schedule ? duePeriods(schedule, today)[0] : undefined;
      if (!schedule || !period) break;
      try {
        const made = await makeOne(ctx, schedule, period);
        if (made) result.made.push(made);
      } catch (error) {
        const message = messageOf(error);
        result.failures.push({
          schedule_id: schedule.id,
          client_name: schedule.client_name,
          period_date: period,
          message,
        });
        await ctx.db.execute(
          'UPDATE recurring_schedules SET last_error = ? WHERE id = ? AND user_id = ?',
          [cleanText(message, 500), schedule.id, ctx.userId],
        );
        break;
      }
    }
  }
  return result;
}
