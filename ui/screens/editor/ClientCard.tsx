import type { ChangeEvent } from 'react';
import { Field } from '../../shell';
import type { ClientRow } from '../../core';
import { ClientPicker } from './ClientPicker';
import { clientPatch, clientTyped, nameCutHint } from './editorModel';
import type { EditorDoc } from './editorModel';

export interface ClientCardProps {
  doc: EditorDoc;
  clients: readonly ClientRow[];
  onChange: (patch: Partial<EditorDoc>) => void;
}

/** "Bill to": the client details, with the picker of saved clients on the name. */
export function ClientCard({ doc, clients, onChange }: ClientCardProps) {
  const text = (key: keyof EditorDoc) => ({
    value: String(doc[key] ?? ''),
    onChange: (e: ChangeEvent<HTMLInputElement | HTMLTextAreaElement>) => onChange({ [key]: e.target.value }),
  });

  return (
    <section className="card ed-card">
      <div className="ed-card-head">
        <h2>Bill to</h2>
        {doc.client_id && <span className="ed-faint ed-head-end">Saved client</span>}
      </div>
      <div className="ed-card-body">
        <Field label="Client name *" hint={nameCutHint(doc.client_name)}>
          <ClientPicker
            name={doc.client_name}
            clients={clients}
            onType={(name) => onChange(clientTyped(clients, doc, name))}
            onPick={(client) => onChange(clientPatch(client))}
          />
        </Field>
        <div className="ed-grid-2">
          <Field label="Company">
            <input className="input" {...text('client_company')} />
          </Field>
          <Field label="Email">
            <input className="input" type="email" {...text('client_email')} />
          </Field>
          <Field label="Phone / WhatsApp">
            <input className="input" placeholder="+92 300 1234567" {...text('client_phone')} />
          </Field>
        </div>
        <Field label="Address">
          <textarea className="textarea ed-rows-2" rows={2} {...text('client_address')} />
        </Field>
      </div>
    </section>
  );
}
