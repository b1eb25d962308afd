import { useMemo, useState } from 'react';
import { formatAmount, formatMoney } from '../core';
import type { SavedItemRow } from '../core';
import {
  ConfirmDialog,
  EmptyState,
  Icon,
  LoadingSpinner,
  showToast,
  useApp,
  useDebounced,
  useLoad,
} from '../shell';
import { Layout } from '../shell/Layout';
import { SearchBox } from './lists/SearchBox';
import { saveCsv } from './lists/csvExport';
import { RowAction } from './lists/RowAction';
import { SavedItemForm } from './items/SavedItemForm';
import { itemCsvRows, itemMatches } from './items/itemCsv';
import './lists/lists.css';
import './items/items.css';

// The form is open for a new item (null) or for the given one; closed when undefined.
type Editing = SavedItemRow | null | undefined;

function price(item: SavedItemRow): string {
  return item.currency
    ? formatMoney(item.unit_price, item.currency)
    : formatAmount(item.unit_price);
}

export function Items() {
  const { repo, version, bump } = useApp();
  const [search, setSearch] = useState('');
  const [editing, setEditing] = useState<Editing>(undefined);
  const [deleting, setDeleting] = useState<SavedItemRow | null>(null);
  const term = useDebounced(search.trim().toLowerCase(), 180);

  const items = useLoad(() => repo.listSavedItems(), [repo, version]);

  const shown = useMemo(() => (items ?? []).filter((i) => itemMatches(i, term)), [items, term]);

  async function remove(item: SavedItemRow) {
    await repo.deleteSavedItem(item.id);
    showToast('Item deleted');
    bump();
  }

  const newButton = (label: string) => (
    <button type="button" className="btn btn-primary" onClick={() => setEditing(null)}>
      <Icon name="plus" />
      {label}
    </button>
  );

  function body() {
    if (!items) return <LoadingSpinner />;
    if (shown.length === 0) {
      return search ? (
        <EmptyState icon="search" title="No items match" />
      ) : (
        <EmptyState
          icon="box"
          title="No saved items yet"
          text="Save the services and products you bill often. While you type an item's name in an invoice, matching saved items are offered and fill in the price, tax and discount."
          action={newButton('Add item')}
        />
      );
    }
    return (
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
  }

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
      <div className="card">
        <div className="toolbar">
          <SearchBox
            value={search}
            placeholder="Search items…"
            label="Search items"
            onChange={setSearch}
          />
        </div>
        {body()}
      </div>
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
