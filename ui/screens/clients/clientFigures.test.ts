import { describe, expect, it } from 'vitest';
import { clientMatches, clientSummaries, currencyTotals } from './clientFigures';

type Doc = Parameters<typeof clientSummaries>[0][number];

function doc(over: Partial<Doc>): Doc {
  return {
    client_id: 'c1',
    doc_type: 'invoice',
    state: 'Sent',
    currency: 'USD',
    grand_total: 100,
    amount_paid: 0,
    ...over,
  };
}

// Rows in list order (newest first), as listInvoices gives them.
const ROWS: Doc[] = [
  doc({ currency: 'EUR', grand_total: 50, amount_paid: 10 }),
  doc({ grand_total: 0.1, amount_paid: 0 }),
  doc({ grand_total: 0.2, amount_paid: 0 }),
  doc({ grand_total: 80, amount_paid: 100 }), // overpaid: owes nothing, must not offset the others
  doc({ state: 'Draft', grand_total: 999 }),
  doc({ doc_type: 'quotation', grand_total: 500 }),
  doc({ client_id: null, grand_total: 70 }),
  doc({ client_id: 'c2', currency: 'GBP', grand_total: 20, amount_paid: 20 }),
];

describe('client list figures', () => {
  const summaries = clientSummaries(ROWS);

  it.each([
    // [client, invoice count (drafts in, quotations out), outstanding per currency in first-seen order]
    [
      'c1',
      5,
      [
        { currency: 'EUR', amount: 40 },
        { currency: 'USD', amount: 0.3 },
      ],
    ],
    ['c2', 1, [{ currency: 'GBP', amount: 0 }]],
  ] as const)('%s counts %i invoices and owes %j', (id, count, outstanding) => {
    expect(summaries.get(id)).toEqual({ invoices: count, outstanding });
  });

  it('leaves documents without a client out', () => {
    expect([...summaries.keys()]).toEqual(['c1', 'c2']);
  });

  it('counts a client whose only invoice is a draft, with nothing owed', () => {
    expect(clientSummaries([doc({ state: 'Draft' })]).get('c1')).toEqual({
      invoices: 1,
      outstanding: [],
    });
  });
});

describe('client profile figures', () => {
  it('sums issued invoices per currency and keeps zero balances', () => {
    const c1 = ROWS.filter((r) => r.client_id === 'c1');
    expect(currencyTotals(c1)).toEqual([
      { currency: 'EUR', invoiced: 50, paid: 10, outstanding: 40 },
      { currency: 'USD', invoiced: 80.3, paid: 100, outstanding: 0.3 },
    ]);
    expect(currencyTotals([doc({ amount_paid: 100 })])).toEqual([
      { currency: 'USD', invoiced: 100, paid: 100, outstanding: 0 },
    ]);
  });

  it('has no line without an issued invoice', () => {
    expect(currencyTotals([doc({ state: 'Draft' }), doc({ doc_type: 'quotation' })])).toEqual([]);
  });
});

describe('client search', () => {
  const client = {
    name: 'Ann Lee',
    company: 'Lee & Co',
    email: 'ann@lee.example',
    phone: '+92 300 1234567',
  };
  it.each([
    ['', true],
    ['ann', true],
    ['& co', true],
    ['lee.example', true],
    ['300 123', true],
    ['bob', false],
  ])('term %j matches: %s', (term, expected) => {
    expect(clientMatches(client, term)).toBe(expected);
  });
});
