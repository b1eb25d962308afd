import { describe, expect, it } from 'vitest';
import { DataService } from './dataService';
import type { ScheduleSettingsInput } from './recurring';
import {
  countRows,
  failure,
  invoiceInput,
  item,
  newAccount,
  setUpMigratedServer,
} from '../test/dataCore';

const server = setUpMigratedServer();

const MONTHLY: ScheduleSettingsInput = {
  frequency: 'month',
  interval_count: 1,
  next_issue_date: '2027-01-31',
  end_kind: 'never',
  made_state: 'Sent',
  due_days: 14,
};

/** An account with one client and one invoice whose texts use every placeholder. */
async function accountWithInvoice() {
  const repo = await newAccount(server.sql);
  await repo.saveSettings({ business_name: 'Studio Then', invoice_prefix: 'INV-' });
  const client = await repo.saveClient({ name: 'Ann Lee', email: 'ann@example.com' });
  const invoice = await repo.saveInvoice(
    invoiceInput({
      client_id: client.id,
      notes: 'Work of {month}',
      terms: 'Pay by {next_month}, {year}',
      items: [
        item({ name: 'Retainer {month}', description: '{period}', unit_price: 500, tax_rate: 10 }),
        item({ name: 'Hosting' }),
      ],
    }),
  );
  return { repo, client, invoice };
}

async function madeInvoices(repo: DataService) {
  const list = await repo.listInvoices();
  return list
    .filter((d) => d.number !== 'INV-0001')
    .sort((a, b) => a.issue_date.localeCompare(b.issue_date));
}

describe('making due invoices', () => {
  it('makes one invoice per missed period, oldest first, with the details of the day it is made', async () => {
    const { repo, client, invoice } = await accountWithInvoice();
    const schedule = await repo.scheduleFromInvoice(invoice.id, MONTHLY);
    // The template is no document: lists, numbers and counters never meet it.
    expect(await repo.listInvoices()).toHaveLength(1);
    expect(schedule).toMatchObject({
      client_id: client.id,
      anchor_day: 31,
      start_date: '2027-01-31',
      grand_total: 650,
      made_count: 0,
    });

    await repo.saveClient({ ...client, email: 'ann@new.example.com' });
    await repo.saveSettings({ business_name: 'Studio Now' });
    expect((await repo.makeDueInvoices('2027-01-30')).made).toEqual([]);
    const run = await repo.makeDueInvoices('2027-04-29');
    expect(run.failures).toEqual([]);
    expect(run.made.map((m) => [m.period_date, m.number])).toEqual([
      ['2027-01-31', 'INV-0002'],
      ['2027-02-28', 'INV-0003'],
      ['2027-03-31', 'INV-0004'],
    ]);

    const made = await madeInvoices(repo);
    expect(
      made.map((d) => [
        d.issue_date,
        d.due_date,
        d.state,
        d.client_email,
        d.biz_name,
        d.grand_total,
        d.client_id,
      ]),
    ).toEqual([
      ['2027-01-31', '2027-02-14', 'Sent', 'ann@new.example.com', 'Studio Now', 650, client.id],
      ['2027-02-28', '2027-03-14', 'Sent', 'ann@new.example.com', 'Studio Now', 650, client.id],
      ['2027-03-31', '2027-04-14', 'Sent', 'ann@new.example.com', 'Studio Now', 650, client.id],
    ]);
    const february = await repo.getInvoice(made[1].id);
    expect(february?.items.map((i) => [i.name, i.description])).toEqual([
      ['Retainer February 2027', '28 Feb 2027 – 30 Mar 2027'],
      ['Hosting', ''],
    ]);
    expect([february?.notes, february?.terms]).toEqual([
      'Work of February 2027',
      'Pay by March 2027, 2027',
    ]);

    const after = await repo.getSchedule(schedule.id);
    expect(after).toMatchObject({ next_issue_date: '2027-04-30', made_count: 3, last_error: '' });
    expect((await repo.listMade(schedule.id)).map((m) => m.number)).toEqual([
      'INV-0004',
      'INV-0003',
      'INV-0002',
    ]);
    expect((await repo.getSettings()).next_invoice_no).toBe(5);

    expect(await repo.makeDueInvoices('2027-04-29')).toEqual({ made: [], failures: [] });
    expect(await repo.listInvoices()).toHaveLength(4);
  });

  it('makes each period once when two runs go at the same time', async () => {
    const { repo, invoice } = await accountWithInvoice();
    const schedule = await repo.scheduleFromInvoice(invoice.id, {
      ...MONTHLY,
      frequency: 'week',
      interval_count: 2,
      next_issue_date: '2026-12-03',
    });
    const second = new DataService(server.sql, repo.userId);
    const runs = await Promise.all([
      repo.makeDueInvoices('2027-03-01'),
      second.makeDueInvoices('2027-03-01'),
    ]);

    const periods = runs.flatMap((r) => r.made.map((m) => m.period_date)).sort();
    const expected = [
      '2026-12-03',
      '2026-12-17',
      '2026-12-31',
      '2027-01-14',
      '2027-01-28',
      '2027-02-11',
      '2027-02-25',
    ];
    expect(periods).toEqual(expected);
    expect(runs.flatMap((r) => r.failures)).toEqual([]);
    const made = await madeInvoices(repo);
    expect(made.map((d) => d.issue_date)).toEqual(expected);
    expect(new Set(made.map((d) => d.number)).size).toBe(expected.length);
    expect(await countRows(server.sql, 'recurring_made', 'schedule_id = ?', [schedule.id])).toBe(
      expected.length,
    );
    expect(await repo.getSchedule(schedule.id)).toMatchObject({
      next_issue_date: '2027-03-11',
      made_count: 7,
    });
    expect((await repo.getSettings()).next_invoice_no).toBe(9);
  });

  it('stops a schedule at the period that fails, says why, writes nothing of it, and goes on with the others', async () => {
    const { repo, invoice } = await accountWithInvoice();
    const broken = await repo.scheduleFromInvoice(invoice.id, MONTHLY);
    const healthy = await repo.scheduleFromInvoice(invoice.id, {
      ...MONTHLY,
      next_issue_date: '2027-03-01',
    });
    // Fails inside the batch, after the period's bookkeeping row and the invoice row were sent.
    await server.sql.execute(
      "CREATE TRIGGER fail_made_items BEFORE INSERT ON invoice_items WHEN NEW.name = 'Retainer February 2027' BEGIN SELECT RAISE(ABORT, 'injected failure'); END",
    );
    try {
      const run = await repo.makeDueInvoices('2027-03-15');
      expect(run.made.map((m) => [m.schedule_id, m.period_date])).toEqual([
        [broken.id, '2027-01-31'],
        [healthy.id, '2027-03-01'],
      ]);
      expect(run.failures).toEqual([
        {
          schedule_id: broken.id,
          client_name: 'Ann Lee',
          period_date: '2027-02-28',
          message: expect.stringContaining('injected failure'),
        },
      ]);
    } finally {
      await server.sql.execute('DROP TRIGGER fail_made_items');
    }
    expect(await repo.getSchedule(broken.id)).toMatchObject({
      next_issue_date: '2027-02-28',
      made_count: 1,
      last_error: expect.stringContaining('injected failure'),
    });
    expect((await madeInvoices(repo)).map((d) => d.number)).toEqual(['INV-0002', 'INV-0003']);
    expect(await countRows(server.sql, 'recurring_made', 'schedule_id = ?', [broken.id])).toBe(1);
    expect((await repo.getSettings()).next_invoice_no).toBe(4);

    const retry = await repo.makeDueInvoices('2027-03-15');
    expect(retry.made.map((m) => [m.period_date, m.number])).toEqual([['2027-02-28', 'INV-0004']]);
    expect(await repo.getSchedule(broken.id)).toMatchObject({
      last_error: '',
      next_issue_date: '2027-03-31',
    });
  });

  it('refuses a template that no longer makes a valid invoice, and keeps the schedule where it was', async () => {
    const { repo, invoice } = await accountWithInvoice();
    const schedule = await repo.scheduleFromInvoice(invoice.id, MONTHLY);
    await server.sql.execute("UPDATE recurring_schedules SET currency = 'XYZ' WHERE id = ?", [
      schedule.id,
    ]);
    const run = await repo.makeDueInvoices('2027-02-01');
    expect(run.failures.map((f) => f.message)).toEqual(['Please choose a currency.']);
    expect(await repo.getSchedule(schedule.id)).toMatchObject({
      next_issue_date: '2027-01-31',
      last_error: 'Please choose a currency.',
    });
  });

  it('honours pause, an end after N invoices, and never makes a period twice when the date is set back', async () => {
    const { repo, invoice } = await accountWithInvoice();
    const schedule = await repo.scheduleFromInvoice(invoice.id, {
      ...MONTHLY,
      end_kind: 'count',
      end_count: 2,
    });
    await repo.setScheduleActive(schedule.id, false);
    expect((await repo.makeDueInvoices('2027-12-31')).made).toEqual([]);
    await repo.setScheduleActive(schedule.id, true);
    expect((await repo.makeDueInvoices('2027-12-31')).made.map((m) => m.period_date)).toEqual([
      '2027-01-31',
      '2027-02-28',
    ]);

    await repo.updateScheduleSettings(schedule.id, {
      ...MONTHLY,
      end_kind: 'never',
      next_issue_date: '2027-01-31',
    });
    const run = await repo.makeDueInvoices('2027-03-31');
    expect(run.made.map((m) => m.period_date)).toEqual(['2027-03-31']);
    expect(await madeInvoices(repo)).toHaveLength(3);
  });

  it('keeps the invoices a deleted schedule made', async () => {
    const { repo, invoice } = await accountWithInvoice();
    const schedule = await repo.scheduleFromInvoice(invoice.id, MONTHLY);
    await repo.makeDueInvoices('2027-01-31');
    await repo.deleteSchedule(schedule.id);
    expect(await repo.listSchedules()).toEqual([]);
    expect(await countRows(server.sql, 'recurring_items', 'schedule_id = ?', [schedule.id])).toBe(
      0,
    );
    expect(await madeInvoices(repo)).toHaveLength(1);
  });
});

describe('schedules', () => {
  it('check their settings', async () => {
    const { repo, invoice } = await accountWithInvoice();
    const cases: [ScheduleSettingsInput, string, string][] = [
      [{ ...MONTHLY, frequency: 'fortnight' }, 'Please choose how often.', 'frequency'],
      [
        { ...MONTHLY, interval_count: 0 },
        'Please enter a whole number from 1 to 999.',
        'interval_count',
      ],
      [
        { ...MONTHLY, interval_count: 1.5 },
        'Please enter a whole number from 1 to 999.',
        'interval_count',
      ],
      [{ ...MONTHLY, next_issue_date: '' }, 'Next issue date is required.', 'next_issue_date'],
      [
        { ...MONTHLY, end_kind: 'count', end_count: 0 },
        'Please enter how many invoices to make.',
        'end_count',
      ],
      [{ ...MONTHLY, end_kind: 'date', end_date: '' }, 'End date is required.', 'end_date'],
      [{ ...MONTHLY, due_days: -1 }, 'Please enter a whole number.', 'due_days'],
    ];
    for (const [input, message, field] of cases) {
      expect(await failure(() => repo.scheduleFromInvoice(invoice.id, input))).toEqual({
        message,
        field,
      });
    }
    expect(await repo.listSchedules()).toEqual([]);
  });

  it('keep their template apart from the invoice it came from', async () => {
    const { repo, invoice } = await accountWithInvoice();
    const schedule = await repo.scheduleFromInvoice(invoice.id, MONTHLY);
    const saved = await repo.saveTemplate(schedule.id, {
      ...invoiceInput({
        client_name: 'Bo Other',
        client_email: '',
        currency: 'EUR',
        items: [item({ name: 'Support {month}', unit_price: 80 })],
      }),
    });
    expect(saved).toMatchObject({
      client_id: null,
      client_name: 'Bo Other',
      currency: 'EUR',
      grand_total: 80,
    });
    expect((await repo.getScheduleItems(schedule.id)).map((i) => i.name)).toEqual([
      'Support {month}',
    ]);
    expect((await repo.getInvoice(invoice.id))?.items.map((i) => i.name)).toEqual([
      'Retainer {month}',
      'Hosting',
    ]);
    expect(
      await failure(() => repo.saveTemplate(schedule.id, invoiceInput({ items: [] }))),
    ).toEqual({ message: 'Add at least one item.', field: 'items' });

    const [made] = (await repo.makeDueInvoices('2027-01-31')).made;
    const doc = await repo.getInvoice(made.invoice_id);
    expect([doc?.client_name, doc?.currency, doc?.items[0].name, doc?.client_id]).toEqual([
      'Bo Other',
      'EUR',
      'Support January 2027',
      null,
    ]);
  });
});
