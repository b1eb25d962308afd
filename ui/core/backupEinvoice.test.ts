// The e-invoice details travel in backups: a round trip keeps every one, and a
// file written before they existed restores with them empty.
import { describe, expect, it } from 'vitest';
import { backupChunks } from './backupText';
import { businessFields, clientParts } from './settingsClients';
import {
  invoiceInput,
  item,
  newAccount,
  monthlyDrafts,
  SELLER_DE,
  setUpMigratedServer,
} from '../test/dataCore';

const server = setUpMigratedServer();

async function accountWithDetails() {
  const repo = await newAccount(server.sql);
  const settings = await repo.saveSettings({
    business_name: 'Studio',
    ...SELLER_DE,
    einvoice_in_pdf: 1,
    einvoice_syntax: 'ubl',
  });
  const client = await repo.saveClient({
    name: 'Nikos Pappas',
    street: 'Οδός Ερμού 5',
    post_code: '105 63',
    city: 'Αθήνα',
    country: 'GR',
    vat_id: 'EL094014201',
    electronic_address: 'nikos@example.gr',
    buyer_reference: 'B-1',
  });
  await repo.saveSavedItem({
    name: 'Export work',
    unit: 'day',
    vat_category: 'G',
    vat_exemption_reason: 'Export outside the EU',
  });
  const invoice = await repo.saveInvoice(
    invoiceInput({
      client_id: client.id,
      client_name: client.name,
      ...businessFields(settings),
      ...clientParts(client),
      buyer_reference: 'B-1',
      order_reference: 'PO-5',
      items: [
        item({ unit: 'day', vat_category: 'K', vat_exemption_reason: 'Intra-community supply' }),
      ],
    }),
  );
  await repo.scheduleFromInvoice(invoice.id, monthlyDrafts());
  return repo;
}

/** Every row of a backup without what a restore renews (ids, links, times). */
function content(data: object) {
  const renewed = new Set([
    'id',
    'user_id',
    'client_id',
    'invoice_id',
    'schedule_id',
    'exported_at',
  ]);
  return JSON.parse(
    JSON.stringify(data, (key, value: unknown) => (renewed.has(key) ? undefined : value)),
  );
}

describe('backups of e-invoice details', () => {
  it('keep every detail through a written file and a restore', async () => {
    const repo = await accountWithDetails();
    const before = await repo.exportData();
    const text = (await backupChunks(before, true)).join('');
    const other = await newAccount(server.sql);
    await other.importData(JSON.parse(text));
    const after = await other.exportData();
    expect(content(after)).toEqual(content(before));
    // Shown, not just equal: the details are really in the file.
    expect(after.invoices[0]).toMatchObject({
      biz_iban: 'DE89370400440532013000',
      client_city: 'Αθήνα',
      order_reference: 'PO-5',
    });
    expect(after.items[0]).toMatchObject({
      unit: 'day',
      vat_category: 'K',
      vat_exemption_reason: 'Intra-community supply',
    });
    expect(after.recurring_schedules[0]).toMatchObject({
      client_country: 'GR',
      buyer_reference: 'B-1',
    });
    expect(after.saved_items[0]).toMatchObject({
      vat_category: 'G',
      vat_exemption_reason: 'Export outside the EU',
    });
    expect(after.settings).toMatchObject({
      vat_id: 'DE123456789',
      einvoice_in_pdf: 1,
      einvoice_syntax: 'ubl',
    });
  });

  // Written by hand as the older programs wrote them: no e-invoice member anywhere.
  const client = {
    id: 'c1',
    name: 'Old Client',
    company: '',
    email: 'old@example.com',
    address: '1 Road',
    phone: '',
    created_at: 't',
    updated_at: 't',
  };
  const invoice = {
    id: 'd1',
    client_id: 'c1',
    doc_type: 'invoice',
    number: 'INV-0009',
    issue_date: '2024-05-01',
    due_date: '2024-05-15',
    currency: 'EUR',
    state: 'Sent',
    biz_name: 'Old Studio',
    biz_address: 'Old Street 2',
    client_name: 'Old Client',
    client_address: '1 Road',
    subtotal: 10,
    grand_total: 10,
    created_at: 't',
    updated_at: 't',
  };
  const line = {
    invoice_id: 'd1',
    position: 0,
    name: 'Work',
    quantity: 1,
    unit_price: 10,
    discount: 0,
    discount_type: 'percent',
    tax_rate: 0,
  };
  const v1 = {
    app: 'invoice-generator',
    version: 1,
    settings: { business_name: 'Old Studio' },
    clients: [client],
    invoices: [invoice],
    items: [line],
    payments: [],
  };
  const v2 = {
    ...v1,
    version: 2,
    saved_items: [
      {
        id: 's1',
        name: 'Old item',
        unit: 'hour',
        unit_price: 5,
        currency: '',
        created_at: 't',
        updated_at: 't',
      },
    ],
    recurring_schedules: [
      {
        id: 'r1',
        client_id: 'c1',
        client_name: 'Old Client',
        currency: 'EUR',
        frequency: 'month',
        interval_count: 1,
        next_issue_date: '2027-01-01',
        anchor_day: 1,
        start_date: '2027-01-01',
        created_at: 't',
        updated_at: 't',
      },
    ],
    recurring_items: [{ ...line, invoice_id: undefined, schedule_id: 'r1' }],
  };

  it.each([
    ['version 1', v1],
    ['version 2', v2],
  ])('of %s restore with the details empty and the rest as before', async (_what, file) => {
    const repo = await accountWithDetails();
    await repo.importData(JSON.parse(JSON.stringify(file)));
    const data = await repo.exportData();
    const empty = (row: object, columns: string[]) =>
      columns.map((c) => (row as Record<string, unknown>)[c]);
    const parts = ['street', 'post_code', 'city', 'country', 'vat_id', 'electronic_address'];
    expect(data.clients).toHaveLength(1);
    expect(data.clients[0]).toMatchObject({ name: 'Old Client', address: '1 Road' });
    expect(empty(data.clients[0], [...parts, 'buyer_reference'])).toEqual(Array(7).fill(''));
    expect(data.invoices[0]).toMatchObject({
      number: 'INV-0009',
      biz_address: 'Old Street 2',
      client_address: '1 Road',
    });
    const docColumns = [
      ...parts.map((p) => `biz_${p}`),
      'biz_iban',
      'biz_bic',
      'biz_account_name',
      ...parts.map((p) => `client_${p}`),
      'buyer_reference',
      'order_reference',
    ];
    expect(empty(data.invoices[0], docColumns)).toEqual(Array(17).fill(''));
    expect(empty(data.items[0], ['unit', 'vat_category', 'vat_exemption_reason'])).toEqual([
      '',
      '',
      '',
    ]);
    if (file === v2) {
      expect(data.saved_items[0]).toMatchObject({
        name: 'Old item',
        unit: 'hour',
        vat_category: '',
        vat_exemption_reason: '',
      });
      expect(
        empty(data.recurring_schedules[0], [
          ...parts.map((p) => `client_${p}`),
          'buyer_reference',
          'order_reference',
        ]),
      ).toEqual(Array(8).fill(''));
      expect(data.recurring_items[0]).toMatchObject({ name: 'Work', unit: '', vat_category: '' });
    } else {
      expect([data.saved_items, data.recurring_schedules]).toEqual([[], []]);
    }
  });
});
