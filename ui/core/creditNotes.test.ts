import { describe, expect, it } from 'vitest';
import { balanceDue } from './money';
import { documentStatus } from './status';
import { refundDue } from './payments';
import type { DataService } from './dataService';
import type { InvoiceDoc } from './types';
import { CREDITED_COLUMN } from './creditNotes';
import { failure, invoiceInput, item, newAccount, setUpMigratedServer } from '../test/dataCore';

const server = setUpMigratedServer();

// Every case starts from a 100.00 invoice issued 2025-03-01, due 2025-03-15,
// and its status is read on 2025-03-10 unless a step moves the day.
const TODAY = '2025-03-10';

type Step =
  | ['pay', number]
  | ['credit', number]
  | ['refund', number]
  | ['deleteCredit', number]
  | ['deleteInvoice']
  | ['edit', number]
  | ['deletePayment', number];

interface Expected {
  credited: number;
  paid: number;
  balance: number;
  status: string;
  refund: number;
}

interface Case {
  name: string;
  steps: Step[];
  /** The message of the last step, which must be refused and change nothing. */
  refused?: RegExp;
  expected: Expected;
}

const CASES: Case[] = [
  {
    name: 'credited in full',
    steps: [['credit', 100]],
    expected: { credited: 100, paid: 0, balance: 0, status: 'Credited', refund: 0 },
  },
  {
    name: 'credited in part',
    steps: [['credit', 40]],
    expected: { credited: 40, paid: 0, balance: 60, status: 'Unpaid', refund: 0 },
  },
  {
    name: 'two partial credit notes adding up to the total',
    steps: [
      ['credit', 30],
      ['credit', 70],
    ],
    expected: { credited: 100, paid: 0, balance: 0, status: 'Credited', refund: 0 },
  },
  {
    name: 'a credit beyond what is left refused',
    steps: [
      ['credit', 60],
      ['credit', 40.01],
    ],
    refused:
      /^The credit note \(40\.01\) cannot exceed what is left to credit on INV-\d+ \(40\.00\)\.$/,
    expected: { credited: 60, paid: 0, balance: 40, status: 'Unpaid', refund: 0 },
  },
  {
    name: 'paid then credited in part: refund due',
    steps: [
      ['pay', 100],
      ['credit', 40],
    ],
    expected: { credited: 40, paid: 100, balance: -40, status: 'Paid', refund: 40 },
  },
  {
    name: 'paid then credited in part and refunded',
    steps: [
      ['pay', 100],
      ['credit', 40],
      ['refund', 40],
    ],
    expected: { credited: 40, paid: 60, balance: 0, status: 'Paid', refund: 0 },
  },
  {
    name: 'paid then credited in full and refunded',
    steps: [
      ['pay', 100],
      ['credit', 100],
      ['refund', 100],
    ],
    expected: { credited: 100, paid: 0, balance: 0, status: 'Credited', refund: 0 },
  },
  {
    name: 'a refund above what is owed back refused',
    steps: [
      ['pay', 100],
      ['credit', 40],
      ['refund', 40.01],
    ],
    refused: /^Refund cannot exceed the refund due \(40\.00\)\.$/,
    expected: { credited: 40, paid: 100, balance: -40, status: 'Paid', refund: 40 },
  },
  {
    name: 'a refund where nothing is owed back refused',
    steps: [
      ['pay', 50],
      ['credit', 40],
      ['refund', 1],
    ],
    refused: /^Nothing is owed back on this invoice\.$/,
    expected: { credited: 40, paid: 50, balance: 10, status: 'Partially Paid', refund: 0 },
  },
  {
    name: 'the refunded payment cannot go before its refund',
    steps: [
      ['pay', 100],
      ['credit', 40],
      ['refund', 40],
      ['deletePayment', 1],
    ],
    refused: /^This payment was refunded\. Delete the refund first\.$/,
    expected: { credited: 40, paid: 60, balance: 0, status: 'Paid', refund: 0 },
  },
  {
    name: 'deleting the credit note restores the balance',
    steps: [
      ['credit', 40],
      ['deleteCredit', 0],
    ],
    expected: { credited: 0, paid: 0, balance: 100, status: 'Unpaid', refund: 0 },
  },
  {
    name: 'deleting a credited invoice refused by its credit notes',
    steps: [['credit', 10], ['credit', 20], ['deleteInvoice']],
    refused:
      /^INV-\d+ cannot be deleted: it has the credit notes CN-\d+, CN-\d+\. Delete them first\.$/,
    expected: { credited: 30, paid: 0, balance: 70, status: 'Unpaid', refund: 0 },
  },
  {
    name: 'a payment after a partial credit settles the lowered balance',
    steps: [
      ['credit', 40],
      ['pay', 60],
    ],
    expected: { credited: 40, paid: 60, balance: 0, status: 'Paid', refund: 0 },
  },
  {
    name: 'over-payment is measured against the lowered balance',
    steps: [
      ['credit', 40],
      ['pay', 60.01],
    ],
    refused: /^Amount exceeds the remaining balance \(60\.00\)\./,
    expected: { credited: 40, paid: 0, balance: 60, status: 'Unpaid', refund: 0 },
  },
  {
    name: 'an edit below the credited amount refused',
    steps: [
      ['credit', 60],
      ['edit', 59.99],
    ],
    refused:
      /^Grand total \(59\.99\) cannot be less than the amount already credited \(60\.00\)\. Delete a credit note first\.$/,
    expected: { credited: 60, paid: 0, balance: 40, status: 'Unpaid', refund: 0 },
  },
  {
    name: 'an edit down to the credited amount makes it credited in full',
    steps: [
      ['credit', 60],
      ['edit', 60],
    ],
    expected: { credited: 60, paid: 0, balance: 0, status: 'Credited', refund: 0 },
  },
];

/** A credit note of one line of the given amount, as the editor sends it. */
async function issueCredit(
  repo: DataService,
  invoice: InvoiceDoc,
  amount: number,
): Promise<InvoiceDoc> {
  return repo.saveInvoice({
    ...repo.inputFrom(invoice),
    doc_type: 'credit_note',
    credit_of: invoice.id,
    number: '',
    issue_date: '2025-03-05',
    due_date: '',
    items: [item({ name: 'Returned', unit_price: amount })],
  });
}

async function run(
  repo: DataService,
  invoice: InvoiceDoc,
  step: Step,
  notes: InvoiceDoc[],
): Promise<void> {
  const fresh = (await repo.getInvoice(invoice.id)) as InvoiceDoc;
  const money = { date: '2025-03-06', method: 'Bank Transfer' };
  switch (step[0]) {
    case 'pay':
      await repo.addPayment(invoice.id, { ...money, amount: step[1] });
      return;
    case 'credit':
      notes.push(await issueCredit(repo, fresh, step[1]));
      return;
    case 'refund':
      await repo.addRefund(invoice.id, { ...money, amount: step[1] });
      return;
    case 'deleteCredit':
      await repo.deleteInvoice(notes[step[1]].id);
      return;
    case 'deleteInvoice':
      await repo.deleteInvoice(invoice.id);
      return;
    case 'edit':
      await repo.saveInvoice(
        { ...repo.inputFrom(fresh), items: [item({ unit_price: step[1] })] },
        invoice.id,
      );
      return;
    case 'deletePayment': {
      // Payments come newest first; count from the oldest.
      const oldestFirst = [...fresh.payments].reverse();
      await repo.deletePayment(oldestFirst[step[1] - 1].id);
      return;
    }
  }
}

describe('balance and status of a credited invoice', () => {
  it.each(CASES)('$name', async ({ steps, refused, expected }) => {
    const repo = await newAccount(server.sql);
    const invoice = await repo.saveInvoice(invoiceInput());
    const notes: InvoiceDoc[] = [];
    const last = steps.length - 1;
    for (const [index, step] of steps.entries()) {
      if (index === last && refused) {
        const before = await repo.exportData();
        expect((await failure(() => run(repo, invoice, step, notes))).message).toMatch(refused);
        expect({ ...(await repo.exportData()), exported_at: '' }).toEqual({
          ...before,
          exported_at: '',
        });
      } else {
        await run(repo, invoice, step, notes);
      }
    }
    const doc = (await repo.getInvoice(invoice.id)) as InvoiceDoc;
    const [row] = (await repo.listInvoices()).filter((r) => r.id === invoice.id);
    expect({
      credited: doc.credited,
      paid: doc.amount_paid,
      balance: balanceDue(doc),
      status: documentStatus(doc, TODAY),
      refund: refundDue(doc),
    }).toEqual(expected);
    // The list reads the same sum in its own query.
    expect([row.credited, documentStatus(row, TODAY)]).toEqual([
      expected.credited,
      expected.status,
    ]);
  });

  it('shows the lowered balance as overdue once the due date has passed', async () => {
    const repo = await newAccount(server.sql);
    const invoice = await repo.saveInvoice(invoiceInput());
    await issueCredit(repo, invoice, 30);
    const doc = (await repo.getInvoice(invoice.id)) as InvoiceDoc;
    expect([documentStatus(doc, '2025-03-16'), balanceDue(doc)]).toEqual(['Overdue', 70]);
  });
});

describe('issuing credit notes', () => {
  it('numbers them on their own counter, links both ways and copies the currency of the invoice', async () => {
    const repo = await newAccount(server.sql);
    await repo.saveSettings({ credit_prefix: 'CR/', next_credit_no: 7 });
    const invoice = await repo.saveInvoice(invoiceInput({ currency: 'EUR' }));
    const note = await repo.saveInvoice({
      ...repo.inputFrom(invoice),
      doc_type: 'credit_note',
      credit_of: invoice.id,
      number: '',
      currency: 'USD',
      state: 'Draft',
      items: [item({ unit_price: 25 })],
    });
    expect(note).toMatchObject({
      number: 'CR/0007',
      doc_type: 'credit_note',
      currency: 'EUR',
      state: 'Sent',
      due_date: '',
    });
    expect(note.credited_invoice).toMatchObject({ id: invoice.id, number: invoice.number });
    const after = (await repo.getInvoice(invoice.id)) as InvoiceDoc;
    expect(after.credit_notes.map((n) => [n.number, n.grand_total])).toEqual([['CR/0007', 25]]);
    expect((await repo.getSettings()).next_credit_no).toBe(8);
    expect(invoice.number).toMatch(/^INV-/);
  });

  it.each([
    ['a draft invoice', { state: 'Draft' }],
    ['a quotation', { doc_type: 'quotation' }],
  ])('refuses to credit %s', async (_what, patch) => {
    const repo = await newAccount(server.sql);
    const source = await repo.saveInvoice(invoiceInput(patch));
    expect((await failure(() => issueCredit(repo, source, 10))).message).toBe(
      'Only an issued invoice can be credited.',
    );
  });

  it('refuses to credit a credit note, to pay one, or to turn a document into one', async () => {
    const repo = await newAccount(server.sql);
    const invoice = await repo.saveInvoice(invoiceInput());
    const note = await issueCredit(repo, invoice, 10);
    expect((await failure(() => issueCredit(repo, note, 5))).message).toBe(
      'Only an issued invoice can be credited.',
    );
    expect(
      (
        await failure(() =>
          repo.addPayment(note.id, { amount: 1, date: '2025-03-06', method: 'Cash' }),
        )
      ).message,
    ).toBe('Payments are recorded on the credited invoice, not on a credit note.');
    expect(
      (
        await failure(() =>
          repo.saveInvoice({ ...repo.inputFrom(invoice), doc_type: 'credit_note' }, invoice.id),
        )
      ).message,
    ).toBe('A credit note stays a credit note, and no other document can become one.');
  });

  it('checks an edited credit note against the other notes only', async () => {
    const repo = await newAccount(server.sql);
    const invoice = await repo.saveInvoice(invoiceInput());
    await issueCredit(repo, invoice, 30);
    const second = await issueCredit(repo, invoice, 50);
    const raised = await repo.saveInvoice(
      { ...repo.inputFrom(second), items: [item({ unit_price: 70 })] },
      second.id,
    );
    expect(raised.grand_total).toBe(70);
    expect(
      (
        await failure(() =>
          repo.saveInvoice(
            { ...repo.inputFrom(second), items: [item({ unit_price: 70.01 })] },
            second.id,
          ),
        )
      ).message,
    ).toMatch(/cannot exceed what is left to credit on INV-\d+ \(70\.00\)/);
  });

  it("reads a list row's credited sum through the credit notes of that invoice alone", async () => {
    const plan = await server.sql.select<{ detail: string }>(
      `EXPLAIN QUERY PLAN SELECT id, ${CREDITED_COLUMN} FROM invoices WHERE user_id = ? AND doc_type = 'invoice'`,
      ['someone'],
    );
    const lookup = plan.map((step) => step.detail).filter((detail) => / c /.test(`${detail} `));
    expect(lookup).toEqual([expect.stringContaining('idx_invoices_credit_of (credit_of=?)')]);
  });
});
