import { useRef, useState, type InputHTMLAttributes } from 'react';
import type { NumericInput } from './editorModel';

export interface ItemNumberInputProps extends Omit<
  InputHTMLAttributes<HTMLInputElement>,
  'value' | 'onChange'
> {
  value: NumericInput;
  onValue: (value: NumericInput) => void;
}

// Digits with at most one point, as a person types them ("7." on the way to "7.5").
const TYPING = /^\d*\.?\d*$/;

function reading(text: string): NumericInput | null {
  const t = text.trim();
  if (t === '') return '';
  return TYPING.test(t) && t !== '.' ? Number(t) : null;
}

/**
 * A figure of an item row. What the user types stays in the box as typed;
 * only a reading that is a number reaches the totals, so "1e" on the way to
 * something else is marked and leaves the line as it was instead of turning
 * it to 0.00. An emptied box reads as empty text (the totals take it as 0).
 */
export function ItemNumberInput({ value, onValue, className, ...rest }: ItemNumberInputProps) {
  const [text, setText] = useState(String(value));
  const sent = useRef<NumericInput>(value);
  // A value set from outside (another row's move, a picked saved item) replaces the text.
  if (value !== sent.current) {
    sent.current = value;
    const shown = reading(text);
    if (shown === null || shown !== value) setText(String(value));
  }
  const bad = reading(text) === null;
  return (
    <input
      {...rest}
      className={className}
      type="text"
      inputMode="decimal"
      autoComplete="off"
      value={text}
      aria-invalid={bad || undefined}
      onChange={(e) => {
        setText(e.target.value);
        const next = reading(e.target.value);
        if (next === null) return;
        sent.current = next;
        onValue(next);
      }}
    />
  );
}
