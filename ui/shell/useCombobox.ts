import { useEffect, useId, useRef, useState } from 'react';
import type { KeyboardEvent, MouseEvent } from 'react';

export interface ComboboxSettings<T> {
  /** What the menu offers for the current text; keep it memoised so the highlight survives a render. */
  options: readonly T[];
  onPick: (option: T) => void;
  /** The words a screen reader hears once an option is picked. */
  describe: (option: T) => string;
}

// Long enough for a mouse press on an option to land before the menu goes.
const CLOSE_DELAY_MS = 150;

/**
 * A text input with a menu of offered values (the combobox pattern): the
 * arrow keys move through the menu, Enter picks, Escape closes, and the
 * highlighted option and the pick reach assistive technology. The input
 * keeps the focus all along, so typing never stops.
 */
export function useCombobox<T>({ options, onPick, describe }: ComboboxSettings<T>) {
  const listId = useId();
  const [open, setOpen] = useState(false);
  const [active, setActive] = useState(-1);
  const [announcement, setAnnouncement] = useState('');
  const closeTimer = useRef<number | undefined>(undefined);

  useEffect(() => () => window.clearTimeout(closeTimer.current), []);
  // New text offers new options; an old highlight would point at the wrong one.
  useEffect(() => setActive(-1), [options]);

  const expanded = open && options.length > 0;
  const optionId = (index: number) => `${listId}-option-${index}`;

  useEffect(() => {
    if (expanded && active >= 0)
      document.getElementById(`${listId}-option-${active}`)?.scrollIntoView({ block: 'nearest' });
  }, [expanded, active, listId]);

  const close = () => {
    setOpen(false);
    setActive(-1);
  };

  const pick = (option: T) => {
    onPick(option);
    setAnnouncement(`${describe(option)} picked`);
    close();
  };

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    const count = options.length;
    switch (event.key) {
      case 'ArrowDown':
      case 'ArrowUp': {
        if (count === 0) return;
        event.preventDefault();
        const down = event.key === 'ArrowDown';
        if (!expanded) {
          setOpen(true);
          setActive(down ? 0 : count - 1);
          return;
        }
        setActive((i) => (down ? (i + 1) % count : i <= 0 ? count - 1 : i - 1));
        return;
      }
      case 'Enter':
        if (expanded && active >= 0 && active < count) {
          event.preventDefault();
          pick(options[active]);
        }
        return;
      case 'Escape':
        // Closes the menu only; a dialog around the input stays open.
        if (expanded) {
          event.preventDefault();
          event.stopPropagation();
          event.nativeEvent.stopImmediatePropagation();
          close();
        }
        return;
      case 'Tab':
        close();
        return;
      default:
    }
  };

  return {
    expanded,
    active,
    /** Re-open the menu as the user types. */
    reopen: () => setOpen(true),
    inputProps: {
      role: 'combobox' as const,
      'aria-expanded': expanded,
      'aria-controls': listId,
      'aria-autocomplete': 'list' as const,
      'aria-activedescendant': expanded && active >= 0 ? optionId(active) : undefined,
      autoComplete: 'off',
      onKeyDown,
      onFocus: () => {
        window.clearTimeout(closeTimer.current);
        setOpen(true);
      },
      onBlur: () => {
        closeTimer.current = window.setTimeout(close, CLOSE_DELAY_MS);
      },
    },
    listProps: { id: listId, role: 'listbox' as const },
    optionProps: (option: T, index: number) => ({
      id: optionId(index),
      role: 'option' as const,
      'aria-selected': index === active,
      onMouseDown: (event: MouseEvent) => {
        // Picking on press keeps the input focused and beats the blur timer.
        event.preventDefault();
        pick(option);
      },
      onMouseMove: () => {
        if (index !== active) setActive(index);
      },
    }),
    /** Text for a polite live region next to the input. */
    announcement,
  };
}
