import { describe, expect, it } from 'vitest';
import {
  countRows,
  failure,
  invoiceInput,
  item,
  newAccount,
  setUpMigratedServer,
} from '../test/dataCore';

const server = setUpMigratedServer();

describe('saved items', () => {
  it('are added, listed by name ignoring case, changed and deleted per account', async () => {
    const repo = await newAccount(server.sql);
    const other = await newAccount(server.sql);
    const logo = await repo.saveSavedItem({
      name: '  logo design ',
      description: 'Three drafts',
      unit_price: '120.005',
      tax_rate: '20',
      currency: 'EUR',
    });
    await repo.saveSavedItem({
      name: 'Hosting',
      unit_price: 10,
      discount: 5,
      discount_type: 'amount',
      unit: 'month',
    });
    await other.saveSavedItem({ name: 'Logo design' });
    expect(logo).toMatchObject({
      name: 'logo design',
      description: 'Three drafts',
      unit_price: 120.01,
      tax_rate: 20,
      currency: 'EUR',
      unit: '',
    });
    expect((await repo.listSavedItems()).map((i) => i.name)).toEqual(['Hosting', 'logo design']);

    const changed = await repo.saveSavedItem({ ...logo, name: 'Logo design', unit_price: 150 });
    expect(changed).toMatchObject({
      id: logo.id,
      name: 'Logo design',
      unit_price: 150,
      created_at: logo.created_at,
    });
    await repo.deleteSavedItem(logo.id);
    expect((await repo.listSavedItems()).map((i) => i.name)).toEqual(['Hosting']);
    expect((await other.listSavedItems()).map((i) => i.name)).toEqual(['Logo design']);
    // Another account's item is out of reach.
    await other.deleteSavedItem((await repo.listSavedItems())[0].id);
    expect(await countRows(server.sql, 'saved_items', 'user_id = ?', [repo.userId])).toBe(1);
  });

  it('refuse a second item of the same name in any case, the database as well as the service', async () => {
    const repo = await newAccount(server.sql);
    await repo.saveSavedItem({ name: 'Straße Ärger' });
    expect(await failure(() => repo.saveSavedItem({ name: 'STRAßE ärger' }))).toEqual({
      message: 'An item named "Straße Ärger" is already saved.',
      field: 'name',
    });
    // SQLite folds ASCII only: the service check is what guards other letters…
    await server.sql.execute(
      "INSERT INTO saved_items (id, user_id, name, created_at, updated_at) VALUES ('x', ?, 'straße ärger', 't', 't')",
      [repo.userId],
    );
    await expect(
      server.sql.execute(
        "INSERT INTO saved_items (id, user_id, name, created_at, updated_at) VALUES ('y', ?, 'STRAßE Ärger', 't', 't')",
        [repo.userId],
      ),
    ).rejects.toThrow(/UNIQUE/); // …and the index guards ASCII even past the service.
  });

  const refusals: [string, Record<string, unknown>, string, string][] = [
    ['no name', { name: '  ' }, 'Item name is required.', 'name'],
    [
      'a negative price',
      { name: 'A', unit_price: -1 },
      'Unit price cannot be negative.',
      'unit_price',
    ],
    [
      'a price that is not a number',
      { name: 'A', unit_price: '12x' },
      'Unit price cannot be negative.',
      'unit_price',
    ],
    ['an unknown currency', { name: 'A', currency: 'XYZ' }, 'Unknown currency.', 'currency'],
    ['tax over 100', { name: 'A', tax_rate: 101 }, 'Tax must be between 0 and 100%.', 'tax_rate'],
    [
      'a percent discount over 100',
      { name: 'A', discount: 101 },
      'Discount cannot exceed 100%.',
      'discount',
    ],
    [
      'a negative discount',
      { name: 'A', discount: -1, discount_type: 'amount' },
      'Discount cannot be negative.',
      'discount',
    ],
    ['an unknown unit', { name: 'A', unit: 'litre' }, 'Unknown unit.', 'unit'],
  ];
  it.each(refusals)('refuse %s', async (_what, input, message, field) => {
    const repo = await newAccount(server.sql);
    expect(await failure(() => repo.saveSavedItem(input))).toEqual({ message, field });
    expect(await repo.listSavedItems()).toEqual([]);
  });

  it('saved by name update the item of that name, or add one', async () => {
    const repo = await newAccount(server.sql);
    const first = await repo.saveItemByName({ name: 'Audit', unit_price: 50 });
    const again = await repo.saveItemByName({ name: 'AUDIT', unit_price: 70, tax_rate: 5 });
    expect(again).toMatchObject({ id: first.id, name: 'AUDIT', unit_price: 70, tax_rate: 5 });
    expect(await repo.listSavedItems()).toHaveLength(1);
  });

  it('leave documents alone when deleted', async () => {
    const repo = await newAccount(server.sql);
    const saved = await repo.saveSavedItem({ name: 'Retainer', unit_price: 300 });
    const doc = await repo.saveInvoice(
      invoiceInput({ items: [item({ name: 'Retainer', unit_price: 300 })] }),
    );
    await repo.deleteSavedItem(saved.id);
    expect(await repo.getInvoice(doc.id)).toEqual(doc);
  });
});
