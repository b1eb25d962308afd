import { ITEM_UNITS, VAT_CATEGORIES, VAT_CATEGORY_NAMES } from '../../core';

export interface LineCodeSelectProps {
  id?: string;
  'aria-label'?: string;
  value: string;
  onChange: (value: string) => void;
}

/** A line's unit, or none. */
export function UnitSelect({ value, onChange, ...rest }: LineCodeSelectProps) {
  return (
    <select {...rest} className="select" value={value} onChange={(e) => onChange(e.target.value)}>
      <option value="">No unit</option>
      {ITEM_UNITS.map((unit) => (
        <option key={unit} value={unit}>
          {unit}
        </option>
      ))}
    </select>
  );
}

/** A line's VAT category; none lets the tax rate decide. */
export function VatCategorySelect({ value, onChange, ...rest }: LineCodeSelectProps) {
  return (
    <select {...rest} className="select" value={value} onChange={(e) => onChange(e.target.value)}>
      <option value="">VAT category by tax rate</option>
      {VAT_CATEGORIES.map((code) => (
        <option key={code} value={code}>
          {VAT_CATEGORY_NAMES[code]}
        </option>
      ))}
    </select>
  );
}
