import type { AddressPart } from '../../core';
import { Disclosure, Field, FormError } from '../../shell';
import { AddressPartsFields } from '../parties/AddressPartsFields';
import { IbanInput } from './IbanInput';

import { LogoStrip } from './LogoStrip';
import { useSettingsForm } from './useSettingsForm';

export function BusinessTab() {
  const { form, set, error, busy, submit } = useSettingsForm();
  const text = (
    key:
      | 'business_name'
      | 'email'
      | 'phone'
      | 'website'
      | 'tax_id'
      | 'address'
      | 'bic'
      | 'account_name',
  ) => ({
    value: form[key] ?? '',
    onChange: (e: { target: { value: string } }) => set(key, e.target.value),
  });

  return (
    <form className="card settings-card" onSubmit={submit} noValidate aria-label="Business profile">
      <div className="card-head">
        <h2>Business profile</h2>
        <span className="faint small">Shown on every new invoice</span>
      </div>
      <div className="card-body stack">
        <FormError text={error} />
        <LogoStrip logo={form.logo ?? ''} onChange={(logo) => set('logo', logo)} />
        <div className="grid-2">
          <Field label="Business name">
            <input className="input" {...text('business_name')} />
          </Field>
          <Field label="Email">
            <input className="input" type="email" {...text('email')} />
          </Field>
          <Field label="Phone">
            <input className="input" {...text('phone')} />
          </Field>
          <Field label="Website">
            <input className="input" {...text('website')} />
          </Field>
          <Field label="Tax ID / NTN (optional)">
            <input className="input" {...text('tax_id')} />
          </Field>
        </div>
        <Field label="Address">
          <textarea className="textarea" rows={3} {...text('address')} />
        </Field>
        <Disclosure title="E-invoice details" hint="For e-invoices to businesses in the EU">
          <AddressPartsFields
            values={form}
            onChange={(part: AddressPart, value) => set(part, value)}
            gridClass="grid-2"
          />
          <div className="grid-2">
            <Field label="IBAN">
              <IbanInput value={form.iban ?? ''} onChange={(value) => set('iban', value)} />
            </Field>
            <Field label="BIC">
              <input className="input" spellCheck={false} {...text('bic')} />
            </Field>
          </div>
          <Field label="Account name">
            <input className="input" {...text('account_name')} />
          </Field>
        </Disclosure>
      </div>
      <div className="card-foot">
        <button type="submit" className="btn btn-primary" disabled={busy}>
          {busy ? 'Saving…' : 'Save profile'}
        </button>
      </div>
    </form>
  );
}
