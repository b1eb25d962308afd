// Sample documents for the output tests, the sample renderer and the benchmark.
import { documentTotals } from '../core/money';
import { BLANK_DOCUMENT_PARTIES } from '../core/partyDetails';
import type { InvoiceDoc, InvoiceItemRow } from '../core/types';

type ItemInput = Partial<InvoiceItemRow> & Pick<InvoiceItemRow, 'name'>;

export function sampleItem(fields: ItemInput, position = 0): InvoiceItemRow {
  return {
    id: `item-${position}`,
    invoice_id: 'doc-1',
    position,
    description: '',
    quantity: 1,
    unit_price: 0,
    discount: 0,
    discount_type: 'percent',
    tax_rate: 0,
    target_url: '',
    anchor_text: '',
    live_link: '',
    unit: '',
    vat_category: '',
    vat_exemption_reason: '',
    ...fields,
  };
}

/** A document whose stored totals agree with its items, as the data service keeps them. */
export function sampleDoc(
  fields: Partial<InvoiceDoc> = {},
  items: ItemInput[] = DEFAULT_ITEMS,
): InvoiceDoc {
  const rows = items.map((item, i) => sampleItem(item, i));
  const base: InvoiceDoc = {
    id: 'doc-1',
    user_id: 'user-1',
    client_id: null,
    doc_type: 'invoice',
    number: 'INV-0007',
    issue_date: '2025-03-05',
    due_date: '2099-04-04',
    currency: 'USD',
    state: 'Sent',
    biz_name: 'Northwind Studio',
    biz_logo: '',
    biz_address: '14 Harbour Road\nSuite 3\nKarachi 75500',
    biz_email: 'billing@northwind.example',
    biz_phone: '+92 21 555 0100',
    biz_website: 'northwind.example',
    biz_tax_id: 'NTN-4412093',
    client_name: 'Acme Trading',
    client_company: 'Acme Trading (Pvt) Ltd',
    client_email: 'accounts@acme.example',
    client_address: '221 Mall Road\nLahore',
    client_phone: '+92 300 1234567',
    notes: 'Bank: Meezan Bank, IBAN PK00 MEZN 0000 0000 0000 0000',
    terms: 'Payment is due within 7 days of the invoice date.',
    template: 'classic',
    tax_label: 'Sales Tax',
    subtotal: 0,
    discount_total: 0,
    tax_total: 0,
    grand_total: 0,
    amount_paid: 0,
    converted_to: null,
    created_at: '2025-03-05T10:00:00.000Z',
    updated_at: '2025-03-05T10:00:00.000Z',
    credit_of: null,
    ...BLANK_DOCUMENT_PARTIES,
    items: rows,
    payments: [],
    credited: 0,
    credit_notes: [],
    reminders: [],
    credited_invoice: null,
  };
  return { ...base, ...documentTotals(rows), ...fields, items: rows };
}

/** A German seller billing a French company in euros, with everything an e-invoice needs. */
export function einvoiceSampleDoc(
  fields: Partial<InvoiceDoc> = {},
  items: ItemInput[] = DEFAULT_ITEMS,
): InvoiceDoc {
  return sampleDoc(
    {
      currency: 'EUR',
      biz_name: 'Nordlicht Design GmbH',
      biz_street: 'Hauptstraße 5',
      biz_post_code: '10115',
      biz_city: 'Berlin',
      biz_country: 'DE',
      biz_vat_id: 'DE123456789',
      biz_iban: 'DE02 1203 0000 0000 2020 51',
      biz_bic: 'BYLADEM1001',
      client_company: 'Atelier Lumière SARL',
      client_street: '3 rue de la Paix',
      client_post_code: '75002',
      client_city: 'Paris',
      client_country: 'FR',
      client_vat_id: 'FR40303265045',
      buyer_reference: '04011000-12345-03',
      order_reference: 'PO-88 <urgent> & "soon"',
      ...fields,
    },
    items,
  );
}

export const DEFAULT_ITEMS: ItemInput[] = [
  {
    name: 'Website redesign',
    description: 'Landing page, pricing page and blog templates, responsive down to 320 px.',
    quantity: 1,
    unit_price: 1850,
    discount: 10,
    discount_type: 'percent',
    tax_rate: 17,
  },
  { name: 'Hosting (12 months)', quantity: 12, unit_price: 19.99, tax_rate: 17 },
  { name: 'Logo refresh', quantity: 2.5, unit_price: 120, discount: 50, discount_type: 'amount' },
];

/** Enough rows that the table has to continue over `pages` pages. */
export function manyItems(count: number): ItemInput[] {
  return Array.from({ length: count }, (_, i) => ({
    name: `Consulting session ${i + 1}`,
    description:
      i % 3 === 0 ? 'Remote workshop with the product team, notes and follow-up summary.' : '',
    quantity: 1 + (i % 4),
    unit_price: 75 + i,
    tax_rate: i % 2 === 0 ? 5 : 0,
  }));
}

/** A 1×1 transparent PNG and a 1200×300 PNG header, enough for the logo scaling rules. */
export const TINY_PNG =
  'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==';
export const SMALL_JPEG =
  'data:image/jpeg;base64,/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAAYEBQYFBAYGBQYHBwYIChAKCgkJChQODwwQFxQYGBcUFhYaHSUfGhsjHBYWICwgIyYnKSopGR8tMC0oMCUoKSj/2wBDAQcHBwoIChMKChMoGhYaKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCj/wAARCAAUACgDASIAAhEBAxEB/8QAFgABAQEAAAAAAAAAAAAAAAAAAAYF/8QAGRABAAIDAAAAAAAAAAAAAAAAABVhAhNR/8QAFwEBAQEBAAAAAAAAAAAAAAAAAAcFBv/EABwRAAEDBQAAAAAAAAAAAAAAAAABElECFRZhYv/aAAwDAQACEQMRAD8A0ZCyQtISFkhbDxPk6S97K+QskLSEhZIWYnyL3sr5CxISFhifIveyY359N+fQWllME/csjfn0359AZTAcsjfn0AZTAcsn/9k=';
