import { useState } from 'react';

export interface NumberInputProps {
  id?: string;
  value: number;
  onChange: (value: number) => void;
  min?: number;
  max?: number;
  step?: number | 'any';
}

/**
 * A number box that lets its text be emptied while typing: the text is kept
 * here and the form gets its number (0 for an empty box), so the service sees
 * numbers and decides what is acceptable.
 */
export function NumberInput({ id, value, onChange, min, max, step }: NumberInputProps) {
  const [text, setText] = useState(() => String(value ?? ''));
  return (
    <input
      id={id}
      className="input"
      type="number"
      inputMode="decimal"
      min={min}
      max={max}
      step={step}
      value={text}
      onChange={(e) => {
        setText(e.target.value);
        onChange(e.target.value.trim() === '' ? 0 : Number(e.target.value));
      }}
    />
  );
}
