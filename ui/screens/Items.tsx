import { useMemo } from 'react';
import { formatAmount, formatMoney } from '../core';
import type { SavedItemRow } from '../core';
import { ConfirmDialog, EmptyState, Icon, showToast, useApp, useLoad } from '../shell';
import { Layout } from '../shell/Layout';
import { CatalogueCard } from './catalogue/CatalogueCard';
import { NewButton } from './catalogue/NewButton';
import { useCatalogue } from './catalogue/useCatalogue';
import { saveCsv } from './lists/csvExport';
import { RowAction } from './lists/RowAction';
import { SavedItemForm } from './items/SavedItemForm';
import { itemCsvRows, itemMatches } from './items/itemCsv';
import './lists/lists.css';
import './items/items.css';

function price(item: SavedItemRow): string {
  return item.currency
    ? formatMoney(item.unit_price, item.currency)
    : formatAmount(item.unit_price);
}

export function Items() {
  const { repo, version, bump } = useApp();
  const { search, setSearch, term, editing, setEditing, deleting, setDeleting } =
    useCatalogue<SavedItemRow>();

  const items = useLoad(() => repo.listSavedItems(), [repo, version]);

  const shown = useMemo(() => (items ?? []).filter((i) => itemMatches(i, term)), [items, term]);

  async function remove(item: SavedItemRow) {
    await repo.deleteSavedItem(item.id);
    showToast('Item deleted');
    bump();
  }

  const newButton = (label: string) => <NewButton label={label} onClick={() => setEditing(null)} />;

  const table = (
    <div className="table-wrap">
      <table className="table items-table">
        <thead>
          <tr>
            <th>Name</th>
            <th className="hide-narrow">Description</th>
            <th className="table-money">Price</th>
            <th className="table-money">Tax</th>
            <th className="cell-actions" />
          </tr>
        </thead>
        <tbody>
          {shown.map((item) => (
            <tr
              key={item.id}
              data-testid="item-row"
              className="clickable"
              onClick={() => setEditing(item)}
            >
              <td className="cell-strong">{item.name}</td>
              <td className="hide-narrow muted items-desc">{item.description}</td>
              <td className="table-money">
                {price(item)}
                {item.currency ? null : <span className="cell-sub">Any currency</span>}
              </td>
              <td className="table-money">
                {item.tax_rate ? `${item.tax_rate}%` : <span className="faint">—</span>}
              </td>
              <td className="cell-actions">
                <RowAction icon="edit" label="Edit" onClick={() => setEditing(item)} />
                <RowAction icon="trash" label="Delete" danger onClick={() => setDeleting(item)} />
              </td>
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );

  return (
    <Layout path="/items" title="Items" actions={newButton('New item')}>
      <div className="page-head">
        <div>
          <h1>Items</h1>
          <p>Services and products you bill often, ready to pick while you type an invoice.</p>
        </div>
        <div className="page-head-actions">
          <button
            type="button"
            className="btn"
            disabled={shown.length === 0}
            onClick={() => saveCsv('items', itemCsvRows(shown))}
          >
            <Icon name="download" />
            Export CSV
          </button>
        </div>
      </div>
      <CatalogueCard
        noun="items"
        search={search}
        onSearch={setSearch}
        loaded={items !== null}
        shownCount={shown.length}
        empty={
          <EmptyState
            icon="box"
            title="No saved items yet"
            text="Save the services and products you bill often. While you type an item's name in an invoice, matching saved items are offered and fill in the price, tax and discount."
            action={newButton('Add item')}
          />
        }
      >
        {table}
      </CatalogueCard>
      {editing !== undefined ? (
        <SavedItemForm
          item={editing}
          onClose={() => setEditing(undefined)}
          onSaved={() => bump()}
        />
      ) : null}
      {deleting ? (
        <ConfirmDialog
          title={`Delete ${deleting.name}?`}
          message="The item will be removed from your list. Invoices that use it keep their own copy and do not change."
          onConfirm={() => remove(deleting)}
          onClose={() => setDeleting(null)}
        />
      ) : null}
    </Layout>
  );
}
