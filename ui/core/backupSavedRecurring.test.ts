import { describe, expect, it } from 'vitest';
import type { DataService } from './dataService';
import {
  failure,
  invoiceInput,
  item,
  newAccount,
  monthlyDrafts,
  setUpMigratedServer,
} from '../test/dataCore';
import { BACKUP_MEMBERS } from '../test/backupMembers';

const server = setUpMigratedServer();

/** Saved items, a client, an invoice, and a schedule that has made one invoice from it. */
async function accountWithEverything(): Promise<DataService> {
  const repo = await newAccount(server.sql);
  await repo.saveSavedItem({ name: 'Logo design', unit_price: 300, currency: 'EUR' });
  await repo.saveSavedItem({ name: 'Hosting', unit_price: 10 });
  const client = await repo.saveClient({ name: 'Ann Lee', email: 'ann@example.com' });
  const invoice = await repo.saveInvoice(
    invoiceInput({ client_id: client.id, items: [item({ name: 'Care {month}' })] }),
  );
  const schedule = await repo.scheduleFromInvoice(invoice.id, monthlyDrafts());
  await repo.makeDueInvoices('2027-01-10');
  await repo.updateScheduleSettings(
    schedule.id,
    monthlyDrafts({ next_issue_date: '2027-02-10', end_kind: 'count', end_count: 5 }),
  );
  return repo;
}

describe('backups with saved items and schedules', () => {
  it('are written as version 2 with the new members after the first ones', async () => {
    const data = await (await accountWithEverything()).exportData();
    expect(Object.keys(data).slice(0, 12)).toEqual(BACKUP_MEMBERS.slice(0, 12));
    expect(data.version).toBe(2);
    expect([
      data.saved_items.length,
      data.recurring_schedules.length,
      data.recurring_items.length,
      data.recurring_made.length,
    ]).toEqual([2, 1, 1, 1]);
  });

  it('round-trip with fresh ids and the schedule still linked to its client and the invoice it made', async () => {
    const repo = await accountWithEverything();
    const before = await repo.exportData();
    await repo.importData(JSON.parse(JSON.stringify(before)));
    const after = await repo.exportData();

    const [schedule] = after.recurring_schedules;
    expect(schedule.id).not.toBe(before.recurring_schedules[0].id);
    const { id: _a, client_id: _b, ...rest } = schedule;
    const { id: _c, client_id: _d, ...oldRest } = before.recurring_schedules[0];
    expect(rest).toEqual(oldRest);
    expect(after.clients.find((c) => c.id === schedule.client_id)?.name).toBe('Ann Lee');
    expect(after.recurring_items.map((i) => [i.schedule_id, i.name])).toEqual([
      [schedule.id, 'Care {month}'],
    ]);
    const [made] = after.recurring_made;
    expect(made.schedule_id).toBe(schedule.id);
    expect(after.invoices.find((d) => d.id === made.invoice_id)?.issue_date).toBe('2027-01-10');
    expect(after.saved_items.map((i) => [i.name, i.unit_price, i.currency]).sort()).toEqual([
      ['Hosting', 10, ''],
      ['Logo design', 300, 'EUR'],
    ]);
    expect(after.saved_items.every((i) => !before.saved_items.some((b) => b.id === i.id))).toBe(
      true,
    );

    // The restored schedule still knows its made period: it is not made again.
    await repo.updateScheduleSettings(schedule.id, monthlyDrafts());
    expect((await repo.makeDueInvoices('2027-01-31')).made).toEqual([]);
  });

  it('of version 1 restore exactly as before and leave saved items and schedules empty', async () => {
    const repo = await accountWithEverything();
    const full = await repo.exportData();
    const {
      saved_items: _s,
      recurring_schedules: _r,
      recurring_items: _i,
      recurring_made: _m,
      ...firstMembers
    } = full;
    const v1 = JSON.parse(JSON.stringify({ ...firstMembers, version: 1 }));
    expect(await repo.importData(v1)).toEqual({ clients: 1, invoices: 2, payments: 0 });
    const after = await repo.exportData();
    expect([
      after.saved_items,
      after.recurring_schedules,
      after.recurring_items,
      after.recurring_made,
    ]).toEqual([[], [], [], []]);
    expect(after.invoices.map((d) => d.number).sort()).toEqual(
      full.invoices.map((d) => d.number).sort(),
    );
  });

  it('refuse a file of a newer version, or with a malformed new member, before anything changes', async () => {
    const repo = await accountWithEverything();
    const before = { ...(await repo.exportData()), exported_at: '' };
    const file = JSON.parse(JSON.stringify(before));
    expect(await failure(() => repo.importData({ ...file, version: 3 }))).toEqual({
      message: 'This backup was made by a newer version of the program.',
      field: undefined,
    });
    expect(await failure(() => repo.importData({ ...file, saved_items: 'none' }))).toEqual({
      message: 'This file is not an Invoice Generator backup.',
      field: undefined,
    });
    expect({ ...(await repo.exportData()), exported_at: '' }).toEqual(before);
  });
});
