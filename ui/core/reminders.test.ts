import { describe, expect, it } from 'vitest';
import { addDays, daysBetween, todayIso } from './dates';
import { DEFAULT_REMINDERS } from './schema';
import {
  PLACEHOLDERS,
  daysOverdue,
  fillTemplate,
  nextTemplate,
  reminderValues,
  unknownPlaceholders,
} from './reminderText';
import { failure, invoiceInput, item, newAccount, setUpMigratedServer } from '../test/dataCore';

const server = setUpMigratedServer();

const VALUES = {
  client_name: 'Ann Lee',
  number: 'INV-0007',
  amount_due: '$60.00',
  due_date: '15 Mar 2025',
  days_overdue: '12',
  issue_date: '01 Mar 2025',
  business_name: 'Studio',
};

describe('reminder texts', () => {
  it.each([
    [
      'every known placeholder',
      PLACEHOLDERS.map((p) => `{${p}}`).join('|'),
      'Ann Lee|INV-0007|$60.00|15 Mar 2025|12|01 Mar 2025|Studio',
    ],
    ['a placeholder twice', '{number} and {number}', 'INV-0007 and INV-0007'],
    ['an unknown one as typed', 'Pay {amount} by {due_date}', 'Pay {amount} by 15 Mar 2025'],
    ['case matters', '{Number}', '{Number}'],
    ['braces that hold no name', '{} { number } {{number}}', '{} { number } {INV-0007}'],
    ['no placeholder', 'Thank you', 'Thank you'],
  ])('fills %s', (_what, text, expected) => {
    expect(fillTemplate(text, VALUES)).toBe(expected);
  });

  it.each([
    ['Dear {client_name}, {amount} by {date} or {amount}', ['{amount}', '{date}']],
    ['{Number} {number}', ['{Number}']],
    [DEFAULT_REMINDERS.first + DEFAULT_REMINDERS.second + DEFAULT_REMINDERS.final, []],
  ])('finds the unknown placeholders of %j', (text, expected) => {
    expect(unknownPlaceholders(text)).toEqual(expected);
  });

  it.each([
    [[], 'first'],
    [['first'], 'second'],
    [['first', 'second'], 'final'],
    [['first', 'second', 'final'], 'final'],
    // A user who went straight to the final one is not taken back to the first.
    [['final'], 'final'],
    [['second'], 'final'],
  ])('after %j offers %s', (sent, expected) => {
    expect(nextTemplate(sent.map((template) => ({ template })))).toBe(expected);
  });

  it.each([
    ['2025-03-15', '2025-03-15', 0],
    ['2025-03-15', '2025-03-16', 1],
    ['2025-02-28', '2025-03-01', 1],
    ['2024-02-28', '2024-03-01', 2],
    ['2025-03-29', '2025-03-31', 2],
    ['2024-12-31', '2025-01-01', 1],
  ])('counts calendar days from %s to %s as %i', (from, to, days) => {
    expect(daysBetween(from, to)).toBe(days);
  });

  it('counts no days overdue before the due date or without one', () => {
    expect([
      daysOverdue('2025-03-15', '2025-03-10'),
      daysOverdue('', '2025-03-10'),
      daysOverdue('2025-03-01', '2025-03-10'),
    ]).toEqual([0, 0, 9]);
  });

  it('fills the values of a part-paid, part-credited invoice', () => {
    const doc = {
      number: 'INV-0003',
      client_name: 'Ann Lee',
      issue_date: '2025-03-01',
      due_date: '2025-03-15',
      currency: 'EUR',
      grand_total: 100,
      amount_paid: 25,
      credited: 15,
      biz_name: '',
    };
    expect(reminderValues(doc, 'Fallback Co', '2025-03-27')).toEqual({
      client_name: 'Ann Lee',
      number: 'INV-0003',
      amount_due: '€60.00',
      due_date: '15 Mar 2025',
      days_overdue: '12',
      issue_date: '01 Mar 2025',
      business_name: 'Fallback Co',
    });
  });
});

describe('recorded reminders', () => {
  it('keeps each prepared reminder on the invoice, oldest first, and offers the next template', async () => {
    const repo = await newAccount(server.sql);
    const today = todayIso();
    const invoice = await repo.saveInvoice(
      invoiceInput({ issue_date: addDays(today, -40), due_date: addDays(today, -10) }),
    );
    await repo.recordReminder(invoice.id, 'first', 'email');
    await repo.recordReminder(invoice.id, 'second', 'whatsapp');
    const doc = await repo.getInvoice(invoice.id);
    expect(doc?.reminders.map((r) => [r.template, r.channel, r.date])).toEqual([
      ['first', 'email', today],
      ['second', 'whatsapp', today],
    ]);
    expect(nextTemplate(doc?.reminders ?? [])).toBe('final');
    // They go with their invoice.
    await repo.deleteInvoice(invoice.id);
    expect(
      (await server.sql.select('SELECT id FROM reminders WHERE user_id = ?', [repo.userId])).length,
    ).toBe(0);
  });

  it.each([
    [
      'an invoice not yet due',
      { due_date: addDays(todayIso(), 3) },
      'Only an overdue invoice can be reminded.',
    ],
    [
      'a paid-off invoice',
      { items: [item({ unit_price: 0 })] },
      'Only an overdue invoice can be reminded.',
    ],
    ['a draft', { state: 'Draft' }, 'Only an overdue invoice can be reminded.'],
    ['a quotation', { doc_type: 'quotation' }, 'Invoice not found.'],
  ])('refuses %s', async (_what, patch, message) => {
    const repo = await newAccount(server.sql);
    const doc = await repo.saveInvoice(
      invoiceInput({ issue_date: '2024-01-01', due_date: '2024-01-15', ...patch }),
    );
    expect((await failure(() => repo.recordReminder(doc.id, 'first', 'email'))).message).toBe(
      message,
    );
  });

  it('refuses a template or channel it does not know', async () => {
    const repo = await newAccount(server.sql);
    const doc = await repo.saveInvoice(
      invoiceInput({ issue_date: '2024-01-01', due_date: '2024-01-15' }),
    );
    expect(
      (await failure(() => repo.recordReminder(doc.id, 'fourth' as 'first', 'email'))).message,
    ).toBe('Choose a reminder template.');
    expect(
      (await failure(() => repo.recordReminder(doc.id, 'first', 'fax' as 'email'))).message,
    ).toBe('Choose how to send the reminder.');
  });
});
