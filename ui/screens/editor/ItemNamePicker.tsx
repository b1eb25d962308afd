import {
  useEffect,
  useId,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  type CSSProperties,
} from 'react';
import { formatAmount, formatMoney, itemSuggestions } from '../../core';
import type { SavedItemRow } from '../../core';
import { createPortal } from 'react-dom';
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
  return item.currency
    ? formatMoney(item.unit_price, item.currency)
    : formatAmount(item.unit_price);
}

const MENU_ROOM = 240;
const GAP = 4;

/** Below the input when there is room for a few options (or more room than above), else above it. */
function menuPlace(box: DOMRect, viewHeight: number): CSSProperties {
  const below = viewHeight - box.bottom - 2 * GAP;
  const above = box.top - 2 * GAP;
  const width = Math.max(box.width, 280);
  if (below >= MENU_ROOM || below >= above) {
    return { top: box.bottom + GAP, left: box.left, width, maxHeight: Math.min(320, below) };
  }
  return {
    bottom: viewHeight - box.top + GAP,
    left: box.left,
    width,
    maxHeight: Math.min(320, above),
  };
}

/** An item row's name input offering the saved items whose name holds what was typed. */
export function ItemNamePicker({
  name,
  label,
  currency,
  savedItems,
  onType,
  onPick,
}: ItemNamePickerProps) {
  const menuId = useId();
  const [state, setState] = useState<PickerState>(CLOSED);
  const closeTimer = useRef<number | undefined>(undefined);
  const suggestions = useMemo(() => itemSuggestions(savedItems, name), [savedItems, name]);

  const input = useRef<HTMLInputElement>(null);
  const [place, setPlace] = useState<CSSProperties>({});

  useEffect(() => () => window.clearTimeout(closeTimer.current), []);

  const showMenu = state.open && suggestions.length > 0;

  // The items table scrolls sideways, which would clip a menu hung below the
  // input; the menu is placed against the window instead, follows its input
  // while anything scrolls, and opens upwards when the room below is short.
  useLayoutEffect(() => {
    if (!showMenu || !input.current) return;
    const field = input.current;
    const follow = () => setPlace(menuPlace(field.getBoundingClientRect(), window.innerHeight));
    follow();
    window.addEventListener('scroll', follow, true);
    window.addEventListener('resize', follow);
    return () => {
      window.removeEventListener('scroll', follow, true);
      window.removeEventListener('resize', follow);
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
          const out = pickerKey(
            showMenu ? state : { ...state, open: false },
            e.key,
            suggestions.length,
          );
          if (out.kind === 'pass') return;
          e.preventDefault();
          e.stopPropagation();
          if (out.kind === 'pick') pick(suggestions[out.index]);
          else setState(out.state);
        }}
      />
      {showMenu &&
        // In the page's body: a card's effects would otherwise make it the frame
        // that fixed placement, and clipping, are measured against.
        createPortal(
          <ul
            className="ed-picker-menu ed-item-menu"
            id={menuId}
            role="listbox"
            aria-label="Saved items"
            style={place}
          >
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
          </ul>,
          document.body,
        )}
    </div>
  );
}
