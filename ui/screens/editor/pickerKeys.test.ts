import { describe, expect, it } from 'vitest';
import { CLOSED, pickerKey, type PickerOutcome, type PickerState } from './pickerKeys';

/** Presses the keys in turn from a closed menu and records each outcome's kind and highlighted option. */
function press(keys: string[], count: number): string[] {
  let state: PickerState = CLOSED;
  return keys.map((key) => {
    const out: PickerOutcome = pickerKey(state, key, count);
    if (out.kind === 'pass') return 'pass';
    state = out.state;
    return out.kind === 'pick'
      ? `pick ${out.index}`
      : state.open
        ? `open ${state.active}`
        : 'closed';
  });
}

describe('picker keys', () => {
  const flows: [string, string[], number, string[]][] = [
    [
      'down, down, Enter picks the second',
      ['ArrowDown', 'ArrowDown', 'Enter'],
      3,
      ['open 0', 'open 1', 'pick 1'],
    ],
    [
      'up from closed starts at the last and wraps down to the first',
      ['ArrowUp', 'ArrowDown'],
      3,
      ['open 2', 'open 0'],
    ],
    [
      'down past the last wraps to the first',
      ['ArrowDown', 'ArrowDown', 'ArrowDown', 'ArrowDown'],
      3,
      ['open 0', 'open 1', 'open 2', 'open 0'],
    ],
    [
      "Escape closes, a second Escape is not the picker's",
      ['ArrowDown', 'Escape', 'Escape'],
      2,
      ['open 0', 'closed', 'pass'],
    ],
    ["Enter with nothing highlighted is the input's", ['Enter'], 2, ['pass']],
    [
      'Enter after Escape picks nothing',
      ['ArrowDown', 'Escape', 'Enter'],
      2,
      ['open 0', 'closed', 'pass'],
    ],
    ['no options: arrows and Escape pass', ['ArrowDown', 'Escape'], 0, ['pass', 'pass']],
    ['other keys pass', ['a', 'Tab'], 2, ['pass', 'pass']],
  ];
  it.each(flows)('%s', (_what, keys, count, expected) => {
    expect(press(keys, count)).toEqual(expected);
  });

  it('ignores a highlight the shorter list no longer has', () => {
    expect(pickerKey({ open: true, active: 4 }, 'Enter', 2)).toEqual({ kind: 'pass' });
  });
});
