import type { SavedItemRow } from '../../core';
import { Icon } from '../../shell';
import { ItemRow } from './ItemRow';
import type { EditorItem, ItemInput } from './editorModel';

export interface ItemsTableProps {
  items: readonly EditorItem[];
  currency: string;
  guestPost: boolean;
  einvoice: boolean;
  onGuestPost: (on: boolean) => void;
  onChange: (key: number, patch: Partial<ItemInput>) => void;
  onMoveUp: (key: number) => void;
  onRemove: (key: number) => void;
  onAdd: () => void;
  savedItems: readonly SavedItemRow[];
  onPickSaved: (key: number, item: SavedItemRow) => void;
  onSaveAsItem: (key: number) => void;
}

/** "Order details": the line items with their live subtotals. */
export function ItemsTable(props: ItemsTableProps) {
  const { items, currency, guestPost, onGuestPost, onAdd } = props;
  return (
    <section className="card ed-card">
      <div className="ed-card-head">
        <h2>Order details</h2>
        <label className="check ed-head-end">
          <input
            type="checkbox"
            checked={guestPost}
            onChange={(e) => onGuestPost(e.target.checked)}
          />
          Guest post fields
        </label>
      </div>
      <div className="ed-items-scroll">
        <table className="ed-items">
          <thead>
            <tr>
              <th className="ed-col-name">Service / product</th>
              <th className="ed-col-qty">Qty</th>
              <th className="ed-col-price">Unit price</th>
              <th className="ed-col-disc">Discount</th>
              <th className="ed-col-tax">Tax %</th>
              <th className="ed-col-sub table-money">Subtotal</th>
              <th className="ed-col-btns" />
            </tr>
          </thead>
          <tbody>
            {items.map((item, i) => (
              <ItemRow
                key={item.key}
                item={item}
                index={i}
                count={items.length}
                currency={currency}
                guestPost={guestPost}
                einvoice={props.einvoice}
                onChange={props.onChange}
                onMoveUp={props.onMoveUp}
                onRemove={props.onRemove}
                savedItems={props.savedItems}
                onPickSaved={props.onPickSaved}
                onSaveAsItem={props.onSaveAsItem}
              />
            ))}
          </tbody>
        </table>
      </div>
      <div className="ed-card-foot">
        <button type="button" className="btn btn-sm" onClick={onAdd}>
          <Icon name="plus" size={16} />
          Add item
        </button>
      </div>
    </section>
  );
}
