import { useMemo, useState } from 'react';
import { COUNTRIES, countryName, type Country } from '../core';
import { useCombobox } from './useCombobox';

export interface CountryPickerProps {
  /** Given by the surrounding Field so its caption names the input. */
  id?: string;
  'aria-describedby'?: string;
  /** An ISO code, or '' for none. */
  value: string;
  onChange: (code: string) => void;
}

/** The countries whose name starts a word with the typed text, or whose code is the text. */
function matching(typed: string): readonly Country[] {
  const needle = typed.trim().toLowerCase();
  if (!needle) return COUNTRIES;
  return COUNTRIES.filter(
    (c) =>
      c.code.toLowerCase() === needle ||
      c.name
        .toLowerCase()
        .split(/[\s(]+/)
        .some((word) => word.startsWith(needle)) ||
      c.name.toLowerCase().startsWith(needle),
  );
}

/**
 * A country chosen by typing part of its name (or its code) and picking it
 * from the menu. Only a picked country counts: text that names none leaves
 * the choice empty, and the input shows the chosen country's name again
 * when it loses the focus.
 */
export function CountryPicker({ id, value, onChange, ...rest }: CountryPickerProps) {
  const [typed, setTyped] = useState<string | null>(null);
  const options = useMemo(() => matching(typed ?? ''), [typed]);
  const combo = useCombobox({
    options,
    onPick: (c: Country) => {
      onChange(c.code);
      setTyped(null);
    },
    describe: (c: Country) => c.name,
  });
  const shown = typed ?? (value ? countryName(value) || value : '');

  return (
    <div className="ed-picker">
      <input
        id={id}
        aria-describedby={rest['aria-describedby']}
        className="input"
        value={shown}
        placeholder="Type to search"
        {...combo.inputProps}
        onBlur={() => {
          combo.inputProps.onBlur();
          // A whole name or code typed out counts as picked.
          const whole = typed?.trim().toLowerCase();
          const named = whole
            ? options.find((c) => c.name.toLowerCase() === whole || c.code.toLowerCase() === whole)
            : undefined;
          if (named) onChange(named.code);
          setTyped(null);
        }}
        onChange={(e) => {
          combo.reopen();
          setTyped(e.target.value);
          if (e.target.value.trim() === '') onChange('');
        }}
      />
      <span className="sr-only" role="status">
        {combo.announcement}
      </span>
      {combo.expanded && (
        <ul className="ed-picker-menu" {...combo.listProps} aria-label="Countries">
          {options.map((c, i) => (
            <li key={c.code} {...combo.optionProps(c, i)}>
              <span className="ed-picker-name">{c.name}</span>
              <span className="ed-picker-detail">{c.code}</span>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
