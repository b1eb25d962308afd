import { useState } from 'react';
import { groupIban } from '../../core';

export interface IbanInputProps {
  id?: string;
  'aria-describedby'?: string;
  value: string;
  onChange: (value: string) => void;
}

/** An IBAN shown in groups of four, as it is printed; regrouped when the person leaves the input. */
export function IbanInput({ value, onChange, ...rest }: IbanInputProps) {
  const [text, setText] = useState(() => groupIban(value));
  return (
    <input
      {...rest}
      className="input"
      spellCheck={false}
      autoComplete="off"
      placeholder="DE89 3704 0044 0532 0130 00"
      value={text}
      onChange={(e) => {
        setText(e.target.value);
        onChange(e.target.value);
      }}
      onBlur={() => setText(groupIban(text))}
    />
  );
}
