import type { ChangeEvent } from 'react';
import type { AddressPart, AddressParts } from '../../core';
import { CountryPicker, Field } from '../../shell';

export interface AddressPartsFieldsProps {
  values: AddressParts;
  onChange: (part: AddressPart, value: string) => void;
  /** The grid class of the surrounding screen. */
  gridClass: string;
}

/** The structured address, VAT number and electronic address a business or a client gives for e-invoices. */
export function AddressPartsFields({ values, onChange, gridClass }: AddressPartsFieldsProps) {
  const text = (part: AddressPart) => ({
    value: values[part] ?? '',
    onChange: (e: ChangeEvent<HTMLInputElement>) => onChange(part, e.target.value),
  });
  return (
    <>
      <Field label="Street and number">
        <input className="input" autoComplete="street-address" {...text('street')} />
      </Field>
      <div className={gridClass}>
        <Field label="Post code">
          <input className="input" autoComplete="postal-code" {...text('post_code')} />
        </Field>
        <Field label="City">
          <input className="input" {...text('city')} />
        </Field>
        <Field label="Country">
          <CountryPicker
            value={values.country ?? ''}
            onChange={(code) => onChange('country', code)}
          />
        </Field>
        <Field label="VAT number" hint="With its country letters, such as DE123456789">
          <input className="input" {...text('vat_id')} />
        </Field>
      </div>
      <Field label="Electronic address (e-mail)">
        <input className="input" type="email" {...text('electronic_address')} />
      </Field>
    </>
  );
}
