// The catalogue as a person uses it: the Items screen's list, search, add and
// delete, then picking saved items by keyboard while typing an invoice row,
// and keeping a row for later with "Save as item".
import { beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import type { DataService } from '../ui/core';
import { openAs, prepareAccount } from './checks/preparedAccount';
import { see, setUpServerAndBrowser } from './harness';

const { server, browser } = setUpServerAndBrowser();
let page: Page;
let repo: DataService;

beforeAll(async () => {
  const prepared = await prepareAccount(server());
  repo = prepared.repo;
  await repo.saveSavedItem({
    name: 'Logo design',
    description: 'Three drafts',
    unit_price: 300,
    currency: 'USD',
    tax_rate: 10,
    discount: 5,
  });
  await repo.saveSavedItem({ name: 'Logo animation', unit_price: 200, currency: 'EUR' });
  await repo.saveSavedItem({ name: 'Hosting', unit_price: 10 });
  page = await openAs(browser(), server(), prepared, '/items');
});

const rows = () => page.getByTestId('item-row');
const names = () => rows().locator('.cell-strong').allTextContents();

describe('the Items screen', () => {
  it('lists, searches, adds and deletes saved items', async () => {
    await see(rows()).toHaveCount(3);
    expect(await names()).toEqual(['Hosting', 'Logo animation', 'Logo design']);
    await page.getByLabel('Search items').fill('logo');
    await see(rows()).toHaveCount(2);
    await page.getByLabel('Search items').fill('');

    await page.locator('.topbar').getByRole('button', { name: 'New item' }).click();
    const dialog = page.getByRole('dialog', { name: 'New item' });
    await dialog.getByLabel('Item name *').fill('logo DESIGN');
    await dialog.getByRole('button', { name: 'Save item' }).click();
    await see(dialog.getByRole('alert')).toHaveText(
      'An item named "Logo design" is already saved.',
    );
    await dialog.getByLabel('Item name *').fill('SEO audit');
    await dialog.getByLabel('Unit price').fill('150');
    await dialog.getByRole('button', { name: 'Save item' }).click();
    await see(rows()).toHaveCount(4);

    await rows().filter({ hasText: 'Hosting' }).getByRole('button', { name: 'Delete' }).click();
    await page.getByRole('dialog').getByRole('button', { name: 'Delete' }).click();
    await see(rows()).toHaveCount(3);
    expect((await repo.listSavedItems()).map((i) => [i.name, i.unit_price])).toEqual([
      ['Logo animation', 200],
      ['Logo design', 300],
      ['SEO audit', 150],
    ]);
  });
});

describe('the item picker in the editor', () => {
  it('offers matches best first, moves with the arrows, closes with Escape and fills the row on Enter', async () => {
    await page.goto(`${server().origin}/#/invoices/new`);
    const name = page.getByLabel('Item 1 name');
    await name.fill('logo');
    const options = page.getByRole('listbox', { name: 'Saved items' }).getByRole('option');
    await see(options).toHaveCount(2);
    // On screen, not only in the page: the items table scrolls sideways and must not clip it.
    await see(page.getByRole('listbox', { name: 'Saved items' })).toBeInViewport();
    expect(await options.locator('.ed-picker-name').allTextContents()).toEqual([
      'Logo design',
      'Logo animationEUR',
    ]);

    await name.press('ArrowDown');
    await name.press('ArrowDown');
    await see(options.nth(1)).toHaveAttribute('aria-selected', 'true');
    await name.press('Escape');
    await see(page.getByRole('listbox', { name: 'Saved items' })).toBeHidden();
    await name.press('ArrowDown');
    await see(options.nth(0)).toHaveAttribute('aria-selected', 'true');
    await name.press('Enter');

    await see(name).toHaveValue('Logo design');
    await see(page.getByLabel('Item 1 description')).toHaveValue('Three drafts');
    await see(page.getByLabel('Item 1 price')).toHaveValue('300');
    await see(page.getByLabel('Item 1 tax')).toHaveValue('10');
    await see(page.getByLabel('Item 1 discount')).toHaveValue('5');
  });

  it('leaves the price of an item saved in another currency for the user, and says so', async () => {
    await page.getByRole('button', { name: 'Add item' }).click();
    const name = page.getByLabel('Item 2 name');
    await name.fill('anim');
    await name.press('ArrowDown');
    await name.press('Enter');
    await see(name).toHaveValue('Logo animation');
    await see(page.getByLabel('Item 2 price')).toHaveValue('0');
    await see(
      page
        .locator('.toast')
        .filter({ hasText: 'Logo animation is priced in EUR; enter its price in USD.' }),
    ).toBeVisible();
  });

  it('saves a row as an item, asking first when one of that name is saved', async () => {
    await page.getByLabel('Item 1 price').fill('350');
    await page.getByRole('button', { name: 'Save item 1 as item' }).click();
    const confirm = page.getByRole('dialog', { name: 'Update Logo design?' });
    await confirm.getByRole('button', { name: 'Update item' }).click();
    await see(confirm).toBeHidden();
    await expect
      .poll(async () => (await repo.findSavedItemByName('Logo design'))?.unit_price)
      .toBe(350);

    await page.getByLabel('Item 2 name').fill('Brand workshop');
    await page.getByLabel('Item 2 price').fill('90');
    await page.getByRole('button', { name: 'Save item 2 as item' }).click();
    await see(
      page.locator('.toast').filter({ hasText: 'Brand workshop saved as an item' }),
    ).toBeVisible();
    expect(await repo.findSavedItemByName('brand WORKSHOP')).toMatchObject({
      unit_price: 90,
      currency: 'USD',
    });
  });
});
