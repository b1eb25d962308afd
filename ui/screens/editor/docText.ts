import type { ValueEvent } from '../../shell';
import type { EditorDoc } from './editorModel';

/** A text control's value and change handler for one field of the document being edited. */
export function docText(doc: EditorDoc, onChange: (patch: Partial<EditorDoc>) => void) {
  return (key: keyof EditorDoc) => ({
    value: String(doc[key] ?? ''),
    onChange: (e: ValueEvent) => onChange({ [key]: e.target.value }),
  });
}
