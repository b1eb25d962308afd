import { useMemo } from 'react';
import type { ClientRow } from '../../core';
import { useCombobox } from '../../shell';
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

/** The client name input with its menu of saved clients. */
export function ClientPicker({ id, name, clients, onType, onPick, ...rest }: ClientPickerProps) {
  const suggestions = useMemo(() => clientSuggestions(clients, name), [clients, name]);
  const combo = useCombobox({ options: suggestions, onPick, describe: (c: ClientRow) => c.name });

  return (
    <div className="ed-picker">
      <input
        id={id}
        aria-describedby={rest['aria-describedby']}
        className="input"
        value={name}
        placeholder="Type or pick a saved client"
        {...combo.inputProps}
        onChange={(e) => {
          combo.reopen();
          onType(e.target.value);
        }}
      />
      <span className="sr-only" role="status">
        {combo.announcement}
      </span>
      {combo.expanded && (
        <ul className="ed-picker-menu" {...combo.listProps} aria-label="Saved clients">
          {suggestions.map((c, i) => {
            const detail = [c.company, c.email].filter((v) => v).join(' · ');
            return (
              <li key={c.id} {...combo.optionProps(c, i)}>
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
