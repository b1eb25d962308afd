// Data sets shared by the list tests and by anyone taking pictures of the screens.
import type { DataService } from '../../ui/core';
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
    await repo.saveInvoice(documentInput({ currency: 'EUR', issue_date: monthsAgo(months), client_name: 'Euro Client', total }));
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
    documentInput({ currency: 'GBP', issue_date: monthsAgo(1, 5), client_name: 'Generous Ltd', total: 1000 }),
  );
  await repo.addPayment(overpaid.id, { amount: 1000, date: monthsAgo(1, 12), method: 'Bank Transfer', reference: 'BT-1', note: '', is_adjustment: false });
  await repo.addPayment(overpaid.id, {
    amount: 200,
    date: monthsAgo(1, 12),
    method: 'Cash',
    reference: '',
    note: 'Tip for the rush job',
    is_adjustment: true,
  });
  await repo.saveInvoice(
    documentInput({ currency: 'GBP', issue_date: monthsAgo(0, 1), client_name: 'Big Project Co', total: 3200 }),
  );
}
