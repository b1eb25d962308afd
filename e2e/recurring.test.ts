// Recurring invoices as a person uses them: "Make recurring" on an invoice's
// view, the schedule in the Recurring screen, the invoices of three months the
// program was closed made at once, the dashboard listing them, pausing, the
// template edited in the editor, and the run at sign-in.
import { beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import type { DataService, InvoiceDoc } from '../ui/core';
import {
  documentInput,
  monthsAgo,
  openAs,
  prepareAccount,
  type PreparedAccount,
} from './checks/preparedAccount';
import { currentRoute, see, setUpServerAndBrowser } from './harness';

const { server, browser } = setUpServerAndBrowser();
let page: Page;
let prepared: PreparedAccount;
let repo: DataService;
let invoice: InvoiceDoc;

beforeAll(async () => {
  prepared = await prepareAccount(server());
  repo = prepared.repo;
  invoice = await repo.saveInvoice(
    documentInput({
      total: 400,
      client_name: 'Ann Lee',
      issue_date: monthsAgo(4, 1),
      due_date: monthsAgo(4, 15),
    }),
  );
  page = await openAs(browser(), server(), prepared, `/invoices/${invoice.id}`);
});

const toast = (text: string) => page.locator('.toast').filter({ hasText: text });
const scheduleRow = () => page.getByTestId('schedule-row');

describe('a monthly schedule', () => {
  it('starts from an invoice and makes the three missed months and this one at once', async () => {
    await page.getByRole('button', { name: 'Make recurring' }).click();
    const form = page.getByRole('dialog', { name: `Make ${invoice.number} recurring` });
    await see(form.getByLabel('Due after (days)')).toHaveValue('14');
    // As if the program had been closed since three months ago.
    await form.getByLabel('Next issue date').fill(monthsAgo(3, 1));
    await see(form.getByTestId('schedule-preview')).toBeVisible();
    expect(await form.getByTestId('schedule-preview').textContent()).toMatch(
      /^Every month on the 1st: /,
    );
    await form.getByRole('button', { name: 'Start schedule' }).click();
    await expect.poll(() => currentRoute(page)).toBe('/recurring');
    await see(scheduleRow()).toHaveCount(1);
    expect(await scheduleRow().textContent()).toContain('Every month on the 1st');
    await see(scheduleRow().locator('.badge')).toHaveText('Active');

    await page.getByRole('button', { name: 'Make due invoices now' }).click();
    await see(toast('4 recurring invoices made')).toBeVisible();
    const made = (await repo.listInvoices())
      .filter((d) => d.id !== invoice.id)
      .map((d) => [d.issue_date, d.due_date, d.state]);
    expect(made.sort()).toEqual(
      [3, 2, 1, 0].map((m) => [monthsAgo(m, 1), monthsAgo(m, 15), 'Draft']),
    );
    await see(scheduleRow()).toHaveCount(1);
    // The list is read again after the run; until then the row shows the count before it.
    await expect.poll(() => scheduleRow().textContent()).toContain('4 invoices made');

    await scheduleRow().getByRole('button', { name: 'Invoices made' }).click();
    const list = page.getByRole('dialog', { name: 'Invoices made for Ann Lee' });
    await see(list.getByRole('listitem')).toHaveCount(4);
    await list.getByRole('button', { name: 'Close' }).click();

    await page.getByRole('button', { name: 'Make due invoices now' }).click();
    await see(toast('No recurring invoices are due')).toBeVisible();
  });

  it('shows the made invoices on the dashboard', async () => {
    await page.goto(`${server().origin}/#/`);
    const card = page.getByRole('region', { name: 'Made by recurring schedules' });
    await see(card.getByRole('listitem')).toHaveCount(4);
  });

  it('pauses, resumes, and edits its template in the editor', async () => {
    await page.goto(`${server().origin}/#/recurring`);
    await scheduleRow().getByRole('button', { name: 'Pause' }).click();
    await see(scheduleRow().locator('.badge')).toHaveText('Paused');
    await scheduleRow().getByRole('button', { name: 'Resume' }).click();
    await see(scheduleRow().locator('.badge')).toHaveText('Active');

    await scheduleRow().getByRole('button', { name: 'Edit template' }).click();
    await see(page.getByRole('heading', { name: 'Edit recurring template' })).toBeVisible();
    await page.getByLabel('Item 1 name').fill('Care plan {month}');
    await page.getByRole('button', { name: 'Save template' }).click();
    await expect.poll(() => currentRoute(page)).toBe('/recurring');
    const [schedule] = await repo.listSchedules();
    expect((await repo.getScheduleItems(schedule.id)).map((i) => i.name)).toEqual([
      'Care plan {month}',
    ]);
    // The invoice it came from is untouched.
    expect((await repo.getInvoice(invoice.id))?.items.map((i) => i.name)).toEqual(['Work']);
  });

  it('makes what fell due while the program was closed when the user signs in again', async () => {
    const [schedule] = await repo.listSchedules();
    await repo.updateScheduleSettings(schedule.id, {
      ...schedule,
      next_issue_date: monthsAgo(-1, 1),
    });
    const other = await repo.scheduleFromInvoice(invoice.id, {
      frequency: 'week',
      interval_count: 2,
      next_issue_date: monthsAgo(1, 1),
      end_kind: 'count',
      end_count: 2,
      made_state: 'Sent',
      due_days: 7,
    });
    await page.reload();
    await see(toast('2 recurring invoices made')).toBeVisible();
    expect(await repo.getSchedule(other.id)).toMatchObject({ made_count: 2 });
  });
});
