import { useState, type Dispatch, type SetStateAction } from 'react';

/** A change event of any text-valued control (input, textarea, select). */
export interface ValueEvent {
  target: { value: string };
}

/**
 * A form's working copy, begun from `initial` once, with `set(key)` giving the
 * change handler that writes a control's text into that key.
 */
export function useDraft<Draft extends object>(
  initial: () => Draft,
): [Draft, Dispatch<SetStateAction<Draft>>, (key: keyof Draft) => (event: ValueEvent) => void] {
  const [draft, setDraft] = useState<Draft>(initial);
  const set = (key: keyof Draft) => (event: ValueEvent) =>
    setDraft((d) => ({ ...d, [key]: event.target.value }));
  return [draft, setDraft, set];
}
