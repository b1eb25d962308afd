// The keyboard rules of a suggestion menu under a text input (the ARIA
// combobox pattern), kept pure so any picker, or a shared hook, can use them.

export interface PickerState {
  open: boolean;
  /** The highlighted option, or -1 for none. */
  active: number;
}

export type PickerOutcome =
  | { kind: 'move'; state: PickerState }
  | { kind: 'pick'; index: number; state: PickerState }
  /** Not the picker's key: leave it to the input (Enter then submits, Tab moves on). */
  | { kind: 'pass' };

export const CLOSED: PickerState = { open: false, active: -1 };

/**
 * What a key does with `count` options on offer. Arrows open the menu and
 * move round it; Enter picks the highlighted option; Escape closes an open
 * menu (and only then is the key the picker's, so a dialog around it still
 * sees an Escape that closes nothing).
 */
export function pickerKey(state: PickerState, key: string, count: number): PickerOutcome {
  switch (key) {
    case 'ArrowDown':
    case 'ArrowUp': {
      if (count === 0) return { kind: 'pass' };
      const step = key === 'ArrowDown' ? 1 : -1;
      if (!state.open || state.active < 0)
        return { kind: 'move', state: { open: true, active: step > 0 ? 0 : count - 1 } };
      return { kind: 'move', state: { open: true, active: (state.active + step + count) % count } };
    }
    case 'Enter':
      if (state.open && state.active >= 0 && state.active < count) {
        return { kind: 'pick', index: state.active, state: CLOSED };
      }
      return { kind: 'pass' };
    case 'Escape':
      return state.open && count > 0 ? { kind: 'move', state: CLOSED } : { kind: 'pass' };
    default:
      return { kind: 'pass' };
  }
}
