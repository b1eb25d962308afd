import { PAYMENT_METHODS } from '../../core';
import { Field } from '../../shell';

export interface PaymentDetails {
  date: string;
  method: string;
  reference: string;
}

export interface PaymentDetailsFieldsProps {
  dateLabel: string;
  value: PaymentDetails;
  onChange: (patch: Partial<PaymentDetails>) => void;
}

/** Date, method and reference: what a payment and a refund both record. */
export function PaymentDetailsFields({ dateLabel, value, onChange }: PaymentDetailsFieldsProps) {
  return (
    <>
      <div className="iv-form-grid">
        <Field label={dateLabel}>
          <input
            className="input"
            type="date"
            value={value.date}
            onChange={(e) => onChange({ date: e.target.value })}
          />
        </Field>
        <Field label="Method">
          <select
            className="select"
            value={value.method}
            onChange={(e) => onChange({ method: e.target.value })}
          >
            {PAYMENT_METHODS.map((m) => (
              <option key={m} value={m}>
                {m}
              </option>
            ))}
          </select>
        </Field>
      </div>
      <Field label="Transaction reference">
        <input
          className="input"
          placeholder="e.g. PayPal ID"
          value={value.reference}
          onChange={(e) => onChange({ reference: e.target.value })}
        />
      </Field>
    </>
  );
}
