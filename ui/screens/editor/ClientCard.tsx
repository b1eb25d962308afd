import { Disclosure, Field } from '../../shell';
import { composedAddress, partsOf, type ClientRow } from '../../core';
import { ClientPicker } from './ClientPicker';
import { clientPatch, clientTyped, nameCutHint } from './editorModel';
import type { EditorDoc } from './editorModel';
import { docText } from './docText';

export interface ClientCardProps {
  doc: EditorDoc;
  clients: readonly ClientRow[];
  onChange: (patch: Partial<EditorDoc>) => void;
  /** The document's e-invoice details are open; the items show their own with them. */
  einvoiceOpen: boolean;
  onEinvoiceToggle: (open: boolean) => void;
}

/** "Bill to": the client details, with the picker of saved clients on the name. */
export function ClientCard({
  doc,
  clients,
  onChange,
  einvoiceOpen,
  onEinvoiceToggle,
}: ClientCardProps) {
  const parts = partsOf(doc as Record<string, string>, 'client_');
  const copied = [
    composedAddress(parts).replaceAll('\n', ', '),
    parts.vat_id && `VAT ${parts.vat_id}`,
    parts.electronic_address,
  ]
    .filter((v) => v)
    .join(' · ');
  const text = docText(doc, onChange);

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
        <Disclosure
          title="E-invoice details"
          hint="References, units and VAT categories"
          open={einvoiceOpen}
          onToggle={onEinvoiceToggle}
        >
          <div className="ed-grid-2">
            <Field label="Buyer reference">
              <input className="input" {...text('buyer_reference')} />
            </Field>
            <Field label="Purchase order reference">
              <input className="input" {...text('order_reference')} />
            </Field>
          </div>
          <p className="ed-small ed-faint ed-einvoice-client">
            {copied
              ? `The client's e-invoice details: ${copied}.`
              : "No e-invoice details saved for this client: add them to the client's record."}{' '}
            Each item shows its unit and VAT category while this section is open.
          </p>
        </Disclosure>
      </div>
    </section>
  );
}
