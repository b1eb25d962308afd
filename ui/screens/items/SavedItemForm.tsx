import { CURRENCIES, needsExemptionReason } from '../../core';
import type { SavedItemRow } from '../../core';
import { Disclosure, Field, FormDialog, showToast, useApp, useDraft } from '../../shell';
import { categoryPatch } from '../editor/editorModel';
import { UnitSelect, VatCategorySelect } from '../parties/LineCodeSelects';

export interface SavedItemFormProps {
  /** The item to edit; none for a new one. */
  item?: SavedItemRow | null;
  onClose: () => void;
  onSaved: (item: SavedItemRow) => void;
}

interface Draft {
  name: string;
  description: string;
  unit_price: string;
  currency: string;
  tax_rate: string;
  discount: string;
  discount_type: string;
  unit: string;
  vat_category: string;
  vat_exemption_reason: string;
}

function draftOf(item?: SavedItemRow | null): Draft {
  return {
    name: item?.name ?? '',
    description: item?.description ?? '',
    unit_price: String(item?.unit_price ?? 0),
    currency: item?.currency ?? '',
    tax_rate: String(item?.tax_rate ?? 0),
    discount: String(item?.discount ?? 0),
    discount_type: item?.discount_type ?? 'percent',
    unit: item?.unit ?? '',
    vat_category: item?.vat_category ?? '',
    vat_exemption_reason: item?.vat_exemption_reason ?? '',
  };
}

export function SavedItemForm({ item, onClose, onSaved }: SavedItemFormProps) {
  const { repo } = useApp();
  const [draft, setDraft, set] = useDraft(() => draftOf(item));

  async function save() {
    const saved = await repo.saveSavedItem({ ...draft, id: item?.id ?? null });
    showToast(item ? 'Item updated' : 'Item added');
    onSaved(saved);
  }

  return (
    <FormDialog
      title={item ? 'Edit item' : 'New item'}
      submitLabel="Save item"
      onSubmit={save}
      onClose={onClose}
    >
      <Field label="Item name *">
        <input className="input" value={draft.name} onChange={set('name')} autoFocus />
      </Field>
      <Field label="Description">
        <textarea
          className="textarea"
          rows={2}
          value={draft.description}
          onChange={set('description')}
        />
      </Field>
      <div className="grid-2">
        <Field label="Unit price">
          <input
            className="input"
            type="number"
            min={0}
            step={0.01}
            value={draft.unit_price}
            onChange={set('unit_price')}
          />
        </Field>
        <Field label="Currency" hint="Any currency: the price fits every document.">
          <select className="select" value={draft.currency} onChange={set('currency')}>
            <option value="">Any currency</option>
            {CURRENCIES.map((c) => (
              <option key={c.code} value={c.code}>
                {c.code}
              </option>
            ))}
          </select>
        </Field>
        <Field label="Tax %">
          <input
            className="input"
            type="number"
            min={0}
            max={100}
            step={0.01}
            value={draft.tax_rate}
            onChange={set('tax_rate')}
          />
        </Field>
        <Field label="Discount">
          <div className="items-disc">
            <input
              className="input"
              type="number"
              min={0}
              step={0.01}
              aria-label="Discount"
              value={draft.discount}
              onChange={set('discount')}
            />
            <select
              className="select"
              aria-label="Discount type"
              value={draft.discount_type}
              onChange={set('discount_type')}
            >
              <option value="percent">%</option>
              <option value="amount">Amt</option>
            </select>
          </div>
        </Field>
      </div>
      <Disclosure title="E-invoice details" hint="Unit and VAT category">
        <div className="grid-2">
          <Field label="Unit">
            <UnitSelect value={draft.unit} onChange={(unit) => setDraft((d) => ({ ...d, unit }))} />
          </Field>
          <Field label="VAT category">
            <VatCategorySelect
              value={draft.vat_category}
              onChange={(category) => setDraft((d) => ({ ...d, ...categoryPatch(d, category) }))}
            />
          </Field>
        </div>
        {needsExemptionReason(draft.vat_category) && (
          <Field label="Reason for no VAT">
            <input
              className="input"
              value={draft.vat_exemption_reason}
              onChange={set('vat_exemption_reason')}
            />
          </Field>
        )}
      </Disclosure>
    </FormDialog>
  );
}
