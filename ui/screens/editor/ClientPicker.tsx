import { useEffect, useMemo, useRef, useState } from 'react';
import type { ClientRow } from '../../core';
import { clientSuggestions } from './editorModel';

export interface ClientPickerProps {
  /** Given by the surrounding Field so its caption names the input. */
  id?: string;
  'aria-describedby'?: string;
  name: string;
  clients: readonly ClientRow[];
  onType: (name: string) => void;
  onPick: (client: ClientRow) => void;
}

// Long enough for a mouse press on a suggestion to land before the menu goes.
const CLOSE_DELAY_MS = 150;

/** The client name input with its menu of saved clients. */
export function ClientPicker({ id, name, clients, onType, onPick, ...rest }: ClientPickerProps) {
  const [open, setOpen] = useState(false);
  const closeTimer = useRef<number | undefined>(undefined);
  const suggestions = useMemo(() => clientSuggestions(clients, name), [clients, name]);

  useEffect(() => () => window.clearTimeout(closeTimer.current), []);

  const showMenu = open && suggestions.length > 0;
  return (
    <div className="ed-picker">
      <input
        id={id}
        aria-describedby={rest['aria-describedby']}
        className="input"
        value={name}
        placeholder="Type or pick a saved client"
        autoComplete="off"
        role="combobox"
        aria-expanded={showMenu}
        aria-controls="ed-client-menu"
        onFocus={() => {
          window.clearTimeout(closeTimer.current);
          setOpen(true);
        }}
        onBlur={() => {
          closeTimer.current = window.setTimeout(() => setOpen(false), CLOSE_DELAY_MS);
        }}
        onChange={(e) => {
          setOpen(true);
          onType(e.target.value);
        }}
      />
      {showMenu && (
        <ul className="ed-picker-menu" id="ed-client-menu" role="listbox" aria-label="Saved clients">
          {suggestions.map((c) => {
            const detail = [c.company, c.email].filter((v) => v).join(' · ');
            return (
              <li
                key={c.id}
                role="option"
                aria-selected={false}
                onMouseDown={(e) => {
                  // Picking on press keeps the input focused and beats the blur timer.
                  e.preventDefault();
                  onPick(c);
                  setOpen(false);
                }}
              >
                <span className="ed-picker-name">{c.name}</span>
                {detail && <span className="ed-picker-detail">{detail}</span>}
              </li>
            );
          })}
        </ul>
      )}
    </div>
  );
}
