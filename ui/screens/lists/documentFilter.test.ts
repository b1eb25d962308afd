import { describe, expect, it } from 'vitest';
import type { DocumentListRow } from '../../core';
import { filterDocuments, NO_DOCUMENT_FILTERS } from './documentFilter';

const row = (number: string, client_name: string, client_company: string): DocumentListRow => ({
  id: number,
  client_id: null,
  doc_type: 'invoice',
  number,
  issue_date: '2025-03-01',
  due_date: '',
  currency: 'EUR',
  state: 'Sent',
  client_name,
  client_company,
  grand_total: 10,
  amount_paid: 0,
  converted_to: null,
  credit_of: null,
  credited: 0,
});

const rows = [
  row('INV-0042', 'Élodie Brun', ''),
  row('INV-0043', 'Ann Lee', 'ÉLODIE SARL'),
  row('INV-0100', 'Zoë Ørsted', 'Studio'),
];

describe('document search', () => {
  it.each([
    [' élo ', ['INV-0042', 'INV-0043']],
    ['inv-004', ['INV-0042', 'INV-0043']],
    ['ØRSTED', ['INV-0100']],
    ['studio', ['INV-0100']],
    ['lee sarl', []],
    ['', ['INV-0042', 'INV-0043', 'INV-0100']],
  ])('finds %j in number, client or company, whatever the case', (search, numbers) => {
    // The same rows searched again and again, as each keystroke does.
    expect(
      filterDocuments(rows, { ...NO_DOCUMENT_FILTERS, search }, '2025-06-01').map((r) => r.number),
    ).toEqual(numbers);
  });
});
