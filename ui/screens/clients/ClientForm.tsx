import { partsOf, type AddressParts, type ClientRow } from '../../core';
import { Disclosure, Field, FormDialog, showToast, useApp, useDraft } from '../../shell';
import { AddressPartsFields } from '../parties/AddressPartsFields';

export interface ClientFormProps {
  /** The client to edit; none for a new one. */
  client?: ClientRow | null;
  onClose: () => void;
  onSaved: (client: ClientRow) => void;
}

interface Draft extends AddressParts {
  name: string;
  company: string;
  email: string;
  phone: string;
  address: string;
  buyer_reference: string;
}

function draftOf(client?: ClientRow | null): Draft {
  return {
    name: client?.name ?? '',
    company: client?.company ?? '',
    email: client?.email ?? '',
    phone: client?.phone ?? '',
    address: client?.address ?? '',
    ...partsOf<string>({ ...client }, ''),
    buyer_reference: client?.buyer_reference ?? '',
  };
}

export function ClientForm({ client, onClose, onSaved }: ClientFormProps) {
  const { repo } = useApp();
  const [draft, setDraft, set] = useDraft(() => draftOf(client));

  async function save() {
    const saved = await repo.saveClient(client ? { ...draft, id: client.id } : draft);
    showToast(client ? 'Client updated' : 'Client added');
    onSaved(saved);
  }

  return (
    <FormDialog
      title={client ? 'Edit client' : 'New client'}
      submitLabel="Save client"
      onSubmit={save}
      onClose={onClose}
    >
      <div className="grid-2">
        <Field label="Client name *">
          <input className="input" value={draft.name} onChange={set('name')} autoFocus />
        </Field>
        <Field label="Company">
          <input className="input" value={draft.company} onChange={set('company')} />
        </Field>
        <Field label="Email">
          <input className="input" type="email" value={draft.email} onChange={set('email')} />
        </Field>
        <Field label="Phone / WhatsApp">
          <input className="input" value={draft.phone} onChange={set('phone')} />
        </Field>
      </div>
      <Field label="Address">
        <textarea className="textarea" rows={2} value={draft.address} onChange={set('address')} />
      </Field>
      <Disclosure title="E-invoice details" hint="For e-invoices to businesses in the EU">
        <AddressPartsFields
          values={draft}
          onChange={(part, value) => setDraft((d) => ({ ...d, [part]: value }))}
          gridClass="grid-2"
        />
        <Field
          label="Buyer reference"
          hint="The reference the client asks invoices to carry, such as a Leitweg-ID"
        >
          <input
            className="input"
            value={draft.buyer_reference}
            onChange={set('buyer_reference')}
          />
        </Field>
      </Disclosure>
    </FormDialog>
  );
}
