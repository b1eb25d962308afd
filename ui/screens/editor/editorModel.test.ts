import { describe, expect, it } from 'vitest';
import type { ClientRow, SavedItemRow, ScheduleRow, SettingsRow } from '../../core';
import { COLUMN_DEFAULTS, NEW_DOCUMENT_FIELDS, SCHEDULE_TEMPLATE_COLUMNS } from '../../core';
import {
  categoryHint,
  categoryPatch,
  clientPatch,
  clientTyped,
  savedItemPatch,
  clientIdAfterTyping,
  clientSuggestions,
  documentFromSchedule,
  hasGuestPostValues,
  itemsForSave,
  moveUp,
  nameCutHint,
  newDocument,
  newItem,
  removeItem,
} from './editorModel';

const client = (id: string, name: string, company = '', email = ''): ClientRow => ({
  id,
  user_id: 'u',
  name,
  company,
  email,
  address: '',
  phone: '',
  created_at: '',
  updated_at: '',
  street: '',
  post_code: '',
  city: '',
  country: '',
  vat_id: '',
  electronic_address: '',
  buyer_reference: '',
});

const book = [
  client('a', 'Alice Archer', 'Northwind Traders', 'alice@example.com'),
  client('b', 'Bob Brown', 'Acme'),
  client('c', 'Carla Diaz', 'WIND power'),
  client('d', 'dave', ''),
];

describe('clientSuggestions', () => {
  it.each([
    ['', ['a', 'b', 'c', 'd']],
    ['wind', ['a', 'c']], // company, any letter case
    ['BOB', ['b']],
    ['zzz', []],
    ['a', ['a', 'b', 'c', 'd']], // name or company contains it
  ])('%j -> %j', (typed, ids) => {
    expect(clientSuggestions(book, typed).map((c) => c.id)).toEqual(ids);
  });

  it('offers at most the first 8 matches in list order', () => {
    const many = Array.from({ length: 12 }, (_, i) =>
      client(`k${i}`, `Client ${String(i).padStart(2, '0')}`),
    );
    expect(clientSuggestions(many, 'client').map((c) => c.id)).toEqual([
      'k0',
      'k1',
      'k2',
      'k3',
      'k4',
      'k5',
      'k6',
      'k7',
    ]);
  });
});

describe('clientIdAfterTyping', () => {
  it.each([
    ['a', 'Alice Archer', 'a'], // unchanged name keeps the link
    ['a', 'Alice Archer ', null], // one character more drops it
    ['a', 'alice archer', null], // letter case counts
    [null, 'Alice Archer', null], // typing the exact name back links nothing
    ['gone', 'Gone', null], // a link to a client no longer in the book
  ])('link %s, typed %j -> %s', (id, typed, expected) => {
    expect(clientIdAfterTyping(book, id, typed)).toBe(expected);
  });
});

describe('row operations', () => {
  const rows = () => [newItem(5), newItem(5), newItem(5)].map((r, i) => ({ ...r, name: `r${i}` }));

  it('moves a row up by swapping it with the one above; the first row stays', () => {
    const r = rows();
    expect(moveUp(r, r[2].key).map((x) => x.name)).toEqual(['r0', 'r2', 'r1']);
    expect(moveUp(r, r[0].key).map((x) => x.name)).toEqual(['r0', 'r1', 'r2']);
  });

  it('removes by key but never the last row', () => {
    const r = rows();
    expect(removeItem(r, r[1].key).map((x) => x.name)).toEqual(['r0', 'r2']);
    const single = [r[0]];
    expect(removeItem(single, r[0].key)).toHaveLength(1);
  });

  it('gives every new row a fresh key and the default tax rate', () => {
    const [a, b] = [newItem(17), newItem('')];
    expect(a.key).not.toBe(b.key);
    expect(a).toMatchObject({
      quantity: 1,
      unit_price: 0,
      discount: 0,
      discount_type: 'percent',
      tax_rate: 17,
    });
  });

  it('hands rows to the service in screen order without keys', () => {
    const r = rows();
    const saved = itemsForSave(moveUp(r, r[1].key));
    expect(saved.map((x) => x.name)).toEqual(['r1', 'r0', 'r2']);
    expect(saved.every((x) => !('key' in x))).toBe(true);
  });

  it.each([
    [{ target_url: '', anchor_text: '', live_link: '' }, false],
    [{ target_url: '', anchor_text: 'x', live_link: '' }, true],
    [{ live_link: 'https://blog.example/p' }, true],
  ])('guest-post values in %j -> %s', (it_, expected) => {
    expect(hasGuestPostValues([{ target_url: '' }, it_])).toBe(expected);
  });
});

describe('newDocument', () => {
  const settings = {
    business_name: 'Studio',
    logo: '',
    address: 'Street 1',
    email: 'biz@example.com',
    phone: '1',
    website: 'w',
    tax_id: 't',
    default_currency: 'PKR',
    default_notes: 'notes',
    payment_terms: 'terms',
    template: 'modern',
    tax_label: 'GST',
    default_due_days: 0,
    default_tax_rate: 0,
  } as SettingsRow;

  it('copies the settings and the route client, due after the default days', () => {
    const doc = newDocument(settings, 'quotation', 'QT-0001', book[0], '2025-01-31');
    expect(doc).toMatchObject({
      doc_type: 'quotation',
      number: 'QT-0001',
      client_id: 'a',
      client_name: 'Alice Archer',
      client_company: 'Northwind Traders',
      issue_date: '2025-01-31',
      due_date: '2025-01-31', // zero days: due on the issue date
      currency: 'PKR',
      state: 'Sent',
      biz_name: 'Studio',
      terms: 'terms',
      template: 'modern',
      tax_label: 'GST',
    });
    const later = newDocument(
      { ...settings, default_due_days: 30 },
      'invoice',
      'INV-0001',
      undefined,
      '2025-01-31',
    );
    expect(later).toMatchObject({ due_date: '2025-03-02', client_id: null, client_name: '' });
  });
});

describe('working copies of every saved column', () => {
  const settings = { ...COLUMN_DEFAULTS.settings, business_name: 'Studio' } as SettingsRow;

  it('gives a new document a text for every column a save copies', () => {
    const doc = newDocument(settings, 'invoice', 'INV-0001', undefined, '2025-01-31');
    for (const column of Object.keys(NEW_DOCUMENT_FIELDS))
      expect(typeof doc[column], column).toBe('string');
    expect(doc).toMatchObject({ biz_name: 'Studio', order_reference: '', tax_label: 'Tax' });
  });

  it("takes a schedule's template columns, its state and its next period's dates", () => {
    const template = Object.fromEntries(SCHEDULE_TEMPLATE_COLUMNS.map((c) => [c, `${c}!`]));
    const schedule = {
      ...template,
      client_id: 'c1',
      made_state: 'Draft',
      next_issue_date: '2025-03-01',
      due_days: 10,
    } as unknown as ScheduleRow;
    const doc = documentFromSchedule(schedule, settings);
    expect(doc).toMatchObject({
      ...template,
      client_id: 'c1',
      state: 'Draft',
      issue_date: '2025-03-01',
      due_date: '2025-03-11',
      biz_name: 'Studio',
    });
    expect(SCHEDULE_TEMPLATE_COLUMNS).toEqual(
      expect.arrayContaining(['currency', 'client_name', 'client_country', 'notes', 'template']),
    );
  });
});

describe("a client's e-invoice details in the working copy", () => {
  const berlin = {
    ...client('g', 'Gert Kaufmann', 'Kaufmann AG'),
    street: 'Allee 2',
    city: 'Berlin',
    country: 'DE',
    vat_id: 'DE123456789',
    buyer_reference: '991-01234-56',
  };
  const picked = {
    ...newDocument({} as SettingsRow, 'invoice', '', undefined),
    ...clientPatch(berlin),
  };

  it('come with the picked client, reference included, and go when typing ends the link', () => {
    expect(picked).toMatchObject({
      client_street: 'Allee 2',
      client_country: 'DE',
      client_vat_id: 'DE123456789',
      buyer_reference: '991-01234-56',
    });
    const retyped = clientTyped([berlin], picked, 'Gert');
    expect(retyped).toMatchObject({
      client_id: null,
      client_street: '',
      client_city: '',
      client_country: '',
      client_vat_id: '',
      buyer_reference: '',
    });
    // A reference the person typed is theirs, not the client's.
    expect(
      clientTyped([berlin], { ...picked, buyer_reference: 'PO-7' }, 'Gert'),
    ).not.toHaveProperty('buyer_reference');
    // Typing back to the exact name keeps the link and the details.
    expect(clientTyped([berlin], picked, 'Gert Kaufmann')).toEqual({
      client_name: 'Gert Kaufmann',
      client_id: 'g',
    });
  });

  it("default a new document's buyer reference from its client", () => {
    expect(newDocument({} as SettingsRow, 'invoice', '', berlin)).toMatchObject({
      buyer_reference: '991-01234-56',
      client_city: 'Berlin',
      order_reference: '',
    });
  });
});

describe('choosing a VAT category', () => {
  it.each<[string, string, string]>([
    ['AE', '', 'Reverse charge'],
    ['K', 'Reverse charge', 'Intra-community supply'],
    ['G', '', 'Export outside the EU'],
    ['O', '', 'Not subject to VAT'],
    ['E', '', ''],
    ['E', 'Reverse charge', ''],
    ['AE', 'Article 196 of Directive 2006/112/EC', 'Article 196 of Directive 2006/112/EC'],
    ['S', 'Article 196', ''],
    ['', 'Not subject to VAT', ''],
  ])('%s after %j gives %j', (category, before, after) => {
    expect(categoryPatch({ vat_exemption_reason: before }, category)).toEqual({
      vat_category: category,
      vat_exemption_reason: after,
    });
  });
});

describe('the hint on a category that disagrees with the rate', () => {
  it.each<[string, number | string, boolean]>([
    ['S', 0, true],
    ['S', '', true],
    ['S', 19, false],
    ['', 0, false],
    ['', 19, false],
    ['Z', 0, false],
    ['AE', 0, false],
    ['AE', 19, true],
    ['E', '7', true],
  ])('%s at %j: %s', (category, rate, hinted) => {
    expect(categoryHint(category, rate) !== '').toBe(hinted);
  });
});

describe('picking a saved item', () => {
  const saved = (currency: string): SavedItemRow => ({
    id: 'i',
    user_id: 'u',
    name: 'Logo design',
    description: 'Drafts',
    unit_price: 300,
    currency,
    tax_rate: 10,
    discount: 5,
    discount_type: 'amount',
    unit: 'hour',
    created_at: '',
    updated_at: '',
    vat_category: 'AE',
    vat_exemption_reason: 'Reverse charge',
  });
  const cases: [string, string, boolean][] = [
    ['an item for any currency', '', false],
    ["an item in the document's currency", 'USD', false],
    ["an item in another currency keeps the row's price", 'EUR', true],
  ];
  it.each(cases)('%s', (_what, currency, kept) => {
    const { patch, priceKept } = savedItemPatch(saved(currency), 'USD');
    expect(priceKept).toBe(kept);
    expect(patch).toEqual({
      name: 'Logo design',
      description: 'Drafts',
      tax_rate: 10,
      discount: 5,
      discount_type: 'amount',
      unit: 'hour',
      vat_category: 'AE',
      vat_exemption_reason: 'Reverse charge',
      ...(kept ? {} : { unit_price: 300 }),
    });
  });
});

describe('nameCutHint', () => {
  it.each<[string, string | undefined]>([
    ['x'.repeat(150), undefined],
    [` ${'x'.repeat(150)} `, undefined],
    [
      `${'x'.repeat(150)}Ltd`,
      'Only the first 150 characters are kept: "Ltd" (3 characters) will be left out.',
    ],
    [
      `${'x'.repeat(150)}${'y'.repeat(45)}`,
      `Only the first 150 characters are kept: "${'y'.repeat(40)}…" (45 characters) will be left out.`,
    ],
  ])('%#', (name, hint) => {
    expect(nameCutHint(name)).toBe(hint);
  });
});
