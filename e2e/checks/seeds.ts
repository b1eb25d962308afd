// Data sets shared by the list tests and by anyone taking pictures of the screens.
import { randomUUID } from 'node:crypto';
import type { DataService } from '../../ui/core';
import type { Sql, SqlValue } from '../../ui/platform/types';
import { documentInput, monthsAgo } from './preparedAccount';

/**
 * Default currency USD, three EUR invoices (older) and three GBP invoices
 * (the newest among them): one overdue, one overpaid through an authorised
 * adjustment, one open for 3,200 issued this month.
 */
export async function seedDashboard(repo: DataService): Promise<void> {
  for (const [months, total] of [
    [5, 100],
    [4, 200],
    [3, 300],
  ] as const) {
    await repo.saveInvoice(
      documentInput({
        currency: 'EUR',
        issue_date: monthsAgo(months),
        client_name: 'Euro Client',
        total,
      }),
    );
  }
  await repo.saveInvoice(
    documentInput({
      currency: 'GBP',
      issue_date: monthsAgo(2, 1),
      due_date: monthsAgo(2, 15),
      client_name: 'Late Payer',
      total: 500,
    }),
  );
  const overpaid = await repo.saveInvoice(
    documentInput({
      currency: 'GBP',
      issue_date: monthsAgo(1, 5),
      client_name: 'Generous Ltd',
      total: 1000,
    }),
  );
  await repo.addPayment(overpaid.id, {
    amount: 1000,
    date: monthsAgo(1, 12),
    method: 'Bank Transfer',
    reference: 'BT-1',
    note: '',
    is_adjustment: false,
  });
  await repo.addPayment(overpaid.id, {
    amount: 200,
    date: monthsAgo(1, 12),
    method: 'Cash',
    reference: '',
    note: 'Tip for the rush job',
    is_adjustment: true,
  });
  await repo.saveInvoice(
    documentInput({
      currency: 'GBP',
      issue_date: monthsAgo(0, 1),
      client_name: 'Big Project Co',
      total: 3200,
    }),
  );
}

/**
 * A small mixed book (default currency USD), issue dates all different:
 * INV-0001 overpaid (Acme Corp, company Acme Ltd), "2024/17" overdue in GBP,
 * INV-0002 partly paid, INV-0003 a draft, QT-0001 converted into INV-0004
 * (issued today), QT-0002 open in EUR.
 */
export async function seedDocuments(repo: DataService): Promise<void> {
  const overpaid = await repo.saveInvoice(
    documentInput({
      issue_date: '2025-01-10',
      client_name: 'Acme Corp',
      client_company: 'Acme Ltd',
      total: 100,
    }),
  );
  await repo.addPayment(overpaid.id, {
    amount: 100,
    date: '2025-01-12',
    method: 'Bank Transfer',
    reference: 'WIRE-77',
    note: '',
  });
  await repo.addPayment(overpaid.id, {
    amount: 50,
    date: '2025-01-13',
    method: 'Cash',
    note: 'Paid twice by mistake',
    is_adjustment: true,
  });
  await repo.saveInvoice(
    documentInput({
      number: '2024/17',
      currency: 'GBP',
      issue_date: '2025-01-20',
      due_date: '2025-02-01',
      client_name: 'Beta LLC',
      total: 200,
    }),
  );
  const partial = await repo.saveInvoice(
    documentInput({
      issue_date: '2025-02-10',
      due_date: '2999-12-31',
      client_name: 'Gamma Gmbh',
      total: 300,
    }),
  );
  await repo.addPayment(partial.id, {
    amount: 100,
    date: '2025-02-11',
    method: 'PayPal',
    reference: '',
    note: '',
  });
  await repo.saveInvoice(
    documentInput({ state: 'Draft', issue_date: '2025-03-01', client_name: 'Delta', total: 50 }),
  );
  const quotation = await repo.saveInvoice(
    documentInput({
      doc_type: 'quotation',
      issue_date: '2025-02-15',
      client_name: 'Acme Corp',
      total: 400,
    }),
  );
  await repo.convertQuotation(quotation.id);
  await repo.saveInvoice(
    documentInput({
      doc_type: 'quotation',
      currency: 'EUR',
      issue_date: '2025-03-05',
      client_name: 'Zeta',
      total: 80,
    }),
  );
}

/**
 * `count` issued invoices, one per day from 2024-01-01, numbered INV-0001 on.
 * The first goes through the data service; the rest are copies of its row made
 * in one batch, since saving a hundred documents one by one is slow and
 * proves nothing the list cares about.
 */
export async function seedMany(repo: DataService, sql: Sql, count: number): Promise<void> {
  // Only the row's own columns: what the document reads beside it is not stored.
  const {
    items: _items,
    payments: _payments,
    credited: _credited,
    credit_notes: _notes,
    reminders: _reminders,
    credited_invoice: _invoice,
    ...first
  } = await repo.saveInvoice(
    documentInput({ issue_date: '2024-01-01', client_name: 'Client 1', total: 10 }),
  );
  const columns = Object.keys(first);
  const changed: Record<string, (i: number) => string | number> = {
    id: () => randomUUID(),
    number: (i) => `INV-${String(i + 1).padStart(4, '0')}`,
    issue_date: (i) => new Date(Date.UTC(2024, 0, 1) + i * 86400000).toISOString().slice(0, 10),
    client_name: (i) => `Client ${i + 1}`,
    grand_total: (i) => 10 + i,
    subtotal: (i) => 10 + i,
  };
  const statements = [];
  for (let i = 1; i < count; i += 1) {
    const values = columns.map((column) =>
      changed[column] ? changed[column](i) : (first as Record<string, unknown>)[column],
    );
    statements.push({
      sql: `INSERT INTO invoices (${columns.join(', ')}) VALUES (${columns.map(() => '?').join(', ')})`,
      params: values as SqlValue[],
    });
  }
  await sql.batch(statements);
  await repo.saveSettings({ ...(await repo.getSettings()), next_invoice_no: count + 1 });
}

/**
 * Payments in two currencies: 650 bank transfers of 10.01 USD during 2024
 * (written in one batch), a cash payment of 120 EUR on 2025-06-02 with a
 * reference and a note, and on 2025-06-01 a settling transfer and a cash
 * adjustment of 20 USD without a reference.
 */
export async function seedPayments(
  repo: DataService,
  sql: Sql,
  account: { userId: string },
): Promise<{ bulk: number }> {
  const bulkInvoice = await repo.saveInvoice(
    documentInput({ client_name: 'Bulk Buyer', total: 100000 }),
  );
  const bulk = 650;
  const statements = [];
  for (let i = 0; i < bulk; i += 1) {
    const date = new Date(Date.UTC(2024, 0, 1) + (i % 366) * 86400000).toISOString().slice(0, 10);
    statements.push({
      sql: 'INSERT INTO payments (id, user_id, invoice_id, amount, date, method, reference, note, is_adjustment, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)',
      params: [
        randomUUID(),
        account.userId,
        bulkInvoice.id,
        10.01,
        date,
        'Bank Transfer',
        `BULK-${i + 1}`,
        '',
        0,
        new Date(Date.UTC(2025, 0, 1, 0, 0, i)).toISOString(),
      ],
    });
  }
  await sql.batch(statements);
  await repo.recalcPaid(bulkInvoice.id);

  const euro = await repo.saveInvoice(
    documentInput({ currency: 'EUR', client_name: 'Euro Co', total: 500 }),
  );
  await repo.addPayment(euro.id, {
    amount: 120,
    date: '2025-06-02',
    method: 'Cash',
    reference: 'REF-XYZ-9',
    note: 'paid in the hallway',
  });
  const small = await repo.saveInvoice(documentInput({ client_name: 'Adj Client', total: 50 }));
  await repo.addPayment(small.id, {
    amount: 50,
    date: '2025-06-01',
    method: 'Bank Transfer',
    reference: 'SETTLE-1',
    note: '',
  });
  await repo.addPayment(small.id, {
    amount: 20,
    date: '2025-06-01',
    method: 'Cash',
    note: 'Extra, "rush" fee, agreed',
    is_adjustment: true,
  });
  return { bulk };
}

/**
 * Four saved items (one priced in EUR, one for any currency) and two
 * schedules from the newest invoice: a monthly one that has made two
 * invoices and a paused fortnightly one whose last run failed.
 */
export async function seedSavedRecurring(repo: DataService): Promise<void> {
  await repo.saveSavedItem({
    name: 'Logo design',
    description: 'Three drafts and the final files',
    unit_price: 300,
    currency: 'USD',
    tax_rate: 10,
  });
  await repo.saveSavedItem({ name: 'Logo animation', unit_price: 200, currency: 'EUR' });
  await repo.saveSavedItem({
    name: 'Hosting',
    description: 'Per month, paid yearly',
    unit_price: 10,
  });
  await repo.saveSavedItem({ name: 'SEO audit', unit_price: 150, currency: 'USD', discount: 10 });
  const [newest] = (await repo.listInvoices()).filter((d) => d.doc_type === 'invoice');
  await repo.scheduleFromInvoice(newest.id, {
    frequency: 'month',
    interval_count: 1,
    next_issue_date: monthsAgo(1, 15),
    end_kind: 'never',
    made_state: 'Sent',
    due_days: 14,
  });
  await repo.makeDueInvoices();
  const fortnightly = await repo.scheduleFromInvoice(newest.id, {
    frequency: 'week',
    interval_count: 2,
    next_issue_date: monthsAgo(-1, 3),
    end_kind: 'count',
    end_count: 6,
    made_state: 'Draft',
    due_days: 7,
  });
  await repo.setScheduleActive(fortnightly.id, false);
}
