import { formatMoney, lineTotals, needsExemptionReason } from '../../core';
import type { SavedItemRow } from '../../core';
import { Icon } from '../../shell';
import { ItemNumberInput } from './ItemNumberInput';
import { categoryHint, categoryPatch } from './editorModel';
import type { EditorItem, ItemInput } from './editorModel';
import { ItemNamePicker } from './ItemNamePicker';
import { UnitSelect, VatCategorySelect } from '../parties/LineCodeSelects';

export interface ItemRowProps {
  item: EditorItem;
  index: number;
  count: number;
  currency: string;
  guestPost: boolean;
  /** The document's e-invoice details are open: the line shows its unit and VAT category. */
  einvoice: boolean;
  onChange: (key: number, patch: Partial<ItemInput>) => void;
  onMoveUp: (key: number) => void;
  onRemove: (key: number) => void;
  savedItems: readonly SavedItemRow[];
  onPickSaved: (key: number, item: SavedItemRow) => void;
  onSaveAsItem: (key: number) => void;
}

// The guest-post line: column, placeholder, and the words after "Item <n>" in its accessible name.
const GUEST_FIELDS = [
  ['target_url', 'Target URL', 'target URL'],
  ['anchor_text', 'Anchor text', 'anchor text'],
  ['live_link', 'Live link (after publishing)', 'live link'],
] as const;

function ArrowUp() {
  return (
    <svg
      viewBox="0 0 24 24"
      width="16"
      height="16"
      aria-hidden="true"
      fill="none"
      stroke="currentColor"
      strokeWidth="1.8"
      strokeLinecap="round"
      strokeLinejoin="round"
    >
      <path d="M12 19V5M5 12l7-7 7 7" />
    </svg>
  );
}

/** One line item of the items table, with its guest-post line when those fields are shown. */
export function ItemRow(props: ItemRowProps) {
  const { item, index, count, currency, guestPost, einvoice, onChange, onMoveUp, onRemove } = props;
  const second = guestPost || einvoice;
  const hint = einvoice ? categoryHint(item.vat_category, item.tax_rate) : '';
  const n = index + 1;
  const totals = lineTotals(item);
  const set = (patch: Partial<ItemInput>) => onChange(item.key, patch);
  return (
    <>
      <tr className={second ? 'ed-item ed-item-has-guest' : 'ed-item'}>
        <td className="ed-col-name">
          <ItemNamePicker
            name={item.name}
            label={`Item ${n} name`}
            currency={currency}
            savedItems={props.savedItems}
            onType={(name) => set({ name })}
            onPick={(saved) => props.onPickSaved(item.key, saved)}
          />
          <textarea
            className="textarea ed-desc"
            rows={1}
            placeholder="Description (optional)"
            aria-label={`Item ${n} description`}
            value={item.description}
            onChange={(e) => set({ description: e.target.value })}
          />
        </td>
        <td className="ed-col-qty">
          <ItemNumberInput
            className="input ed-num"
            aria-label={`Item ${n} quantity`}
            value={item.quantity}
            onValue={(v) => set({ quantity: v })}
          />
        </td>
        <td className="ed-col-price">
          <ItemNumberInput
            className="input ed-num"
            aria-label={`Item ${n} price`}
            value={item.unit_price}
            onValue={(v) => set({ unit_price: v })}
          />
        </td>
        <td className="ed-col-disc">
          <div className="ed-disc">
            <ItemNumberInput
              className="input ed-num"
              aria-label={`Item ${n} discount`}
              value={item.discount}
              onValue={(v) => set({ discount: v })}
            />
            <select
              className="select"
              aria-label="Discount type"
              value={item.discount_type}
              onChange={(e) => set({ discount_type: e.target.value })}
            >
              <option value="percent">%</option>
              <option value="amount">Amt</option>
            </select>
          </div>
        </td>
        <td className="ed-col-tax">
          <ItemNumberInput
            className="input ed-num"
            aria-label={`Item ${n} tax`}
            value={item.tax_rate}
            onValue={(v) => set({ tax_rate: v })}
          />
        </td>
        <td className="ed-col-sub table-money">
          <div className="ed-net" data-testid={`item-${n}-subtotal`}>
            {formatMoney(totals.net, currency)}
          </div>
          {totals.discount > 0 && (
            <div className="ed-faint ed-small">-{formatMoney(totals.discount, currency)}</div>
          )}
        </td>
        <td className="ed-col-btns">
          <button
            type="button"
            className="btn btn-icon btn-ghost"
            title="Save as item"
            aria-label={`Save item ${n} as item`}
            disabled={item.name.trim() === ''}
            onClick={() => props.onSaveAsItem(item.key)}
          >
            <Icon name="bookmark" size={16} />
          </button>
          <button
            type="button"
            className="btn btn-icon btn-ghost"
            title="Move up"
            aria-label="Move up"
            disabled={index === 0}
            onClick={() => onMoveUp(item.key)}
          >
            <ArrowUp />
          </button>
          <button
            type="button"
            className="btn btn-icon btn-ghost"
            title="Remove item"
            aria-label="Remove item"
            disabled={count <= 1}
            onClick={() => onRemove(item.key)}
          >
            <Icon name="trash" size={16} />
          </button>
        </td>
      </tr>
      {second && (
        <tr className="ed-guest">
          <td colSpan={7}>
            {guestPost && (
              <div className="ed-guest-fields">
                {GUEST_FIELDS.map(([key, placeholder, label]) => (
                  <input
                    key={key}
                    className="input"
                    placeholder={placeholder}
                    aria-label={`Item ${n} ${label}`}
                    value={item[key]}
                    onChange={(e) => set({ [key]: e.target.value })}
                  />
                ))}
              </div>
            )}
            {einvoice && (
              <div className="ed-guest-fields ed-einvoice-fields">
                <UnitSelect
                  aria-label={`Item ${n} unit`}
                  value={item.unit}
                  onChange={(unit) => set({ unit })}
                />
                <VatCategorySelect
                  aria-label={`Item ${n} VAT category`}
                  value={item.vat_category}
                  onChange={(category) => set(categoryPatch(item, category))}
                />
                {needsExemptionReason(item.vat_category) ? (
                  <input
                    className="input"
                    placeholder="Reason for no VAT"
                    aria-label={`Item ${n} VAT exemption reason`}
                    value={item.vat_exemption_reason}
                    onChange={(e) => set({ vat_exemption_reason: e.target.value })}
                  />
                ) : (
                  <span />
                )}
                {hint && <p className="ed-small ed-faint ed-einvoice-hint">{hint}</p>}
              </div>
            )}
          </td>
        </tr>
      )}
    </>
  );
}
