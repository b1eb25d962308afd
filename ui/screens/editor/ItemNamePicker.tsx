import { useEffect, useId, useLayoutEffect, useMemo, useRef, useState, type CSSProperties } from 'react';
import { formatAmount, formatMoney, itemSuggestions } from '../../core';
import type { SavedItemRow } from '../../core';
import { CLOSED, pickerKey, type PickerState } from './pickerKeys';
import './itemPicker.css';

export interface ItemNamePickerProps {
  name: string;
  label: string;
  /** The document's currency: items saved in another one say so. */
  currency: string;
  savedItems: readonly SavedItemRow[];
  onType: (name: string) => void;
  onPick: (item: SavedItemRow) => void;
}

// Long enough for a mouse press on a suggestion to land before the menu goes.
const CLOSE_DELAY_MS = 150;

function priceText(item: SavedItemRow): string {
  return item.currency ? formatMoney(item.unit_price, item.currency) : formatAmount(item.unit_price);
}

/** An item row's name input offering the saved items whose name holds what was typed. */
export function ItemNamePicker({ name, label, currency, savedItems, onType, onPick }: ItemNamePickerProps) {
  const menuId = useId();
  const [state, setState] = useState<PickerState>(CLOSED);
  const closeTimer = useRef<number | undefined>(undefined);
  const suggestions = useMemo(() => itemSuggestions(savedItems, name), [savedItems, name]);

  const input = useRef<HTMLInputElement>(null);
  const [place, setPlace] = useState<CSSProperties>({});

  useEffect(() => () => window.clearTimeout(closeTimer.current), []);

  const showMenu = state.open && suggestions.length > 0;

  // The items table scrolls sideways, which would clip a menu hung below the
  // input; the menu is placed against the window instead, and closes when
  // anything scrolls, rather than drift away from its input.
  useLayoutEffect(() => {
    if (!showMenu || !input.current) return;
    const box = input.current.getBoundingClientRect();
    setPlace({ top: box.bottom + 4, left: box.left, width: Math.max(box.width, 280) });
    const close = () => setState(CLOSED);
    window.addEventListener('scroll', close, true);
    window.addEventListener('resize', close);
    return () => {
      window.removeEventListener('scroll', close, true);
      window.removeEventListener('resize', close);
    };
  }, [showMenu]);
  const optionId = (i: number) => `${menuId}-${i}`;
  const pick = (item: SavedItemRow) => {
    setState(CLOSED);
    onPick(item);
  };

  return (
    <div className="ed-picker">
      <input
        ref={input}
        className="input"
        placeholder="Item name"
        aria-label={label}
        value={name}
        autoComplete="off"
        role="combobox"
        aria-autocomplete="list"
        aria-expanded={showMenu}
        aria-controls={menuId}
        aria-activedescendant={showMenu && state.active >= 0 ? optionId(state.active) : undefined}
        onBlur={() => {
          closeTimer.current = window.setTimeout(() => setState(CLOSED), CLOSE_DELAY_MS);
        }}
        onFocus={() => window.clearTimeout(closeTimer.current)}
        onChange={(e) => {
          setState({ open: true, active: -1 });
          onType(e.target.value);
        }}
        onKeyDown={(e) => {
          const out = pickerKey(showMenu ? state : { ...state, open: false }, e.key, suggestions.length);
          if (out.kind === 'pass') return;
          e.preventDefault();
          e.stopPropagation();
          if (out.kind === 'pick') pick(suggestions[out.index]);
          else setState(out.state);
        }}
      />
      {showMenu && (
        <ul className="ed-picker-menu ed-item-menu" id={menuId} role="listbox" aria-label="Saved items" style={place}>
          {suggestions.map((item, i) => {
            const foreign = item.currency !== '' && item.currency !== currency;
            return (
              <li
                key={item.id}
                id={optionId(i)}
                role="option"
                aria-selected={i === state.active}
                className={i === state.active ? 'ed-picker-active' : undefined}
                onMouseDown={(e) => {
                  // Picking on press keeps the input focused and beats the blur timer.
                  e.preventDefault();
                  pick(item);
                }}
              >
                <span className="ed-picker-name">
                  {item.name}
                  {foreign && <span className="ed-picker-currency">{item.currency}</span>}
                </span>
                <span className="ed-picker-detail">
                  {[priceText(item), item.description].filter((v) => v).join(' · ')}
                </span>
              </li>
            );
          })}
        </ul>
      )}
    </div>
  );
}
