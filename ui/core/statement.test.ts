import { describe, expect, it } from 'vitest';
import { balanceDue } from './money';
import type { DataService } from './dataService';
import type { InvoiceDoc } from './types';
import { buildStatement } from './statement';
import { invoiceInput, item, newAccount, setUpMigratedServer } from '../test/dataCore';

const server = setUpMigratedServer();

const pay = (amount: number, date: string) => ({ amount, date, method: 'Bank Transfer' });

/**
 * A small account worked out by hand, in USD unless said:
 *   A-1  2025-11-10  500, due 2025-12-10; paid 200 on 2025-12-01 and 300 on 2026-01-05 (across the range start)
 *   A-2  2025-12-20  300, due 2026-01-19; credited 100 on 2026-02-01; paid 100 on 2026-02-10
 *   A-3  2026-03-01  400, due 2026-03-31; paid in full on 2026-03-05; credited 150 on 2026-03-20, refunded 2026-03-25
 *   A-4  2026-05-01  250, due 2026-07-01
 *   A-5  2026-07-15   80 (after the range), E-1 in EUR, D-1 a draft: none of them in the range's lines
 * Range 2026-01-01 to 2026-06-30: opening 300 (A-1) + 300 (A-2) = 600; closing 350.
 */
async function handMadeAccount(): Promise<{ repo: DataService; clientId: string }> {
  const repo = await newAccount(server.sql);
  const client = await repo.saveClient({ name: 'Acme Robotics', email: 'ap@acme.example' });
  const invoice = (number: string, issue: string, due: string, total: number, extra = {}) =>
    repo.saveInvoice(
      invoiceInput({
        number,
        issue_date: issue,
        due_date: due,
        client_id: client.id,
        client_name: 'Acme Robotics',
        client_email: 'ap@acme.example',
        items: [item({ unit_price: total })],
        ...extra,
      }),
    );
  const credit = (of: InvoiceDoc, amount: number, date: string) =>
    repo.saveInvoice({
      ...repo.inputFrom(of),
      doc_type: 'credit_note',
      credit_of: of.id,
      number: '',
      issue_date: date,
      due_date: '',
      items: [item({ unit_price: amount })],
    });

  const a1 = await invoice('A-1', '2025-11-10', '2025-12-10', 500);
  await repo.addPayment(a1.id, pay(200, '2025-12-01'));
  await repo.addPayment(a1.id, pay(300, '2026-01-05'));
  const a2 = await invoice('A-2', '2025-12-20', '2026-01-19', 300);
  await credit(a2, 100, '2026-02-01');
  await repo.addPayment(a2.id, pay(100, '2026-02-10'));
  const a3 = await invoice('A-3', '2026-03-01', '2026-03-31', 400);
  await repo.addPayment(a3.id, pay(400, '2026-03-05'));
  await credit(a3, 150, '2026-03-20');
  await repo.addRefund(a3.id, pay(150, '2026-03-25'));
  await invoice('A-4', '2026-05-01', '2026-07-01', 250);
  await invoice('A-5', '2026-07-15', '2026-08-14', 80);
  await invoice('E-1', '2026-02-01', '2026-03-01', 999, { currency: 'EUR' });
  await invoice('D-1', '2026-04-01', '2026-05-01', 70, { state: 'Draft' });
  // Another client's invoice never shows.
  await repo.saveInvoice(
    invoiceInput({
      number: 'Z-1',
      issue_date: '2026-02-02',
      due_date: '',
      client_name: 'Other Client',
      client_email: '',
    }),
  );
  return { repo, clientId: client.id };
}

// Built once: every test reads it and none changes it.
let built: Promise<{ repo: DataService; clientId: string }> | undefined;
const account = () => (built ??= handMadeAccount());

describe('client statement', () => {
  it('matches the hand-worked account: opening, movements with running balance, closing, open invoices', async () => {
    const { repo, clientId } = await account();
    const { docs, payments } = await repo.statementData(clientId);
    const s = buildStatement(docs, payments, 'USD', '2026-01-01', '2026-06-30');
    expect(s.opening).toBe(600);
    expect(s.lines.map((l) => [l.date, l.kind, l.number, l.amount, l.balance])).toEqual([
      ['2026-01-05', 'Payment', 'A-1', -300, 300],
      ['2026-02-01', 'Credit note', 'CN-0001', -100, 200],
      ['2026-02-10', 'Payment', 'A-2', -100, 100],
      ['2026-03-01', 'Invoice', 'A-3', 400, 500],
      ['2026-03-05', 'Payment', 'A-3', -400, 100],
      ['2026-03-20', 'Credit note', 'CN-0002', -150, -50],
      ['2026-03-25', 'Refund', 'A-3', 150, 100],
      ['2026-05-01', 'Invoice', 'A-4', 250, 350],
    ]);
    expect(s.closing).toBe(350);
    expect(s.open).toEqual([
      {
        number: 'A-2',
        issue_date: '2025-12-20',
        due_date: '2026-01-19',
        balance: 100,
        days_overdue: 162,
      },
      {
        number: 'A-4',
        issue_date: '2026-05-01',
        due_date: '2026-07-01',
        balance: 250,
        days_overdue: 0,
      },
    ]);
  });

  it('closes, up to the last movement, on the sum of the open balances of that currency, credits and refunds included', async () => {
    const { repo, clientId } = await account();
    const { docs, payments } = await repo.statementData(clientId);
    for (const currency of ['USD', 'EUR']) {
      const s = buildStatement(docs, payments, currency, '2026-01-01', '2099-12-31');
      const rows = (await repo.listInvoices()).filter(
        (r) =>
          r.client_id === clientId &&
          r.doc_type === 'invoice' &&
          r.state !== 'Draft' &&
          r.currency === currency,
      );
      const open = rows.reduce((sum, r) => sum + Math.round(balanceDue(r) * 100), 0) / 100;
      expect(s.closing, currency).toBe(open);
      expect(
        s.open.reduce((sum, o) => sum + o.balance, 0),
        currency,
      ).toBe(open);
    }
  });

  it('starts a range with no movement at its opening balance and ends there', async () => {
    const { repo, clientId } = await account();
    const { docs, payments } = await repo.statementData(clientId);
    const s = buildStatement(docs, payments, 'USD', '2026-06-01', '2026-06-30');
    expect([s.opening, s.lines, s.closing]).toEqual([350, [], 350]);
  });
});
