import { CURRENCIES, TEMPLATES } from '../../core';
import { Field, FormError } from '../../shell';
import { NumberInput } from './NumberInput';
import { ReminderTemplates } from './ReminderTemplates';
import { useSettingsForm } from './useSettingsForm';

export function DefaultsTab() {
  const { form, set, error, busy, submit } = useSettingsForm();
  const text = (
    key:
      | 'invoice_prefix'
      | 'quote_prefix'
      | 'credit_prefix'
      | 'tax_label'
      | 'payment_terms'
      | 'default_notes',
  ) => ({
    value: form[key] ?? '',
    onChange: (e: { target: { value: string } }) => set(key, e.target.value),
  });
  const number = (
    key:
      | 'next_invoice_no'
      | 'next_quote_no'
      | 'next_credit_no'
      | 'default_due_days'
      | 'default_tax_rate',
  ) => ({
    value: form[key],
    onChange: (n: number) => set(key, n),
  });

  return (
    <form className="card settings-card" onSubmit={submit} noValidate aria-label="Invoice defaults">
      <div className="card-head">
        <h2>Invoice defaults</h2>
      </div>
      <div className="card-body stack">
        <FormError text={error} />
        <div className="grid-3">
          <Field label="Default currency">
            <select
              className="select"
              value={form.default_currency}
              onChange={(e) => set('default_currency', e.target.value)}
            >
              {CURRENCIES.map((c) => (
                <option key={c.code} value={c.code}>
                  {c.code} – {c.name}
                </option>
              ))}
            </select>
          </Field>
          <Field label="Invoice number prefix">
            <input className="input" {...text('invoice_prefix')} />
          </Field>
          <Field label="Next invoice number">
            <NumberInput min={1} step={1} {...number('next_invoice_no')} />
          </Field>
          <Field label="Quotation prefix">
            <input className="input" {...text('quote_prefix')} />
          </Field>
          <Field label="Next quotation number">
            <NumberInput min={1} step={1} {...number('next_quote_no')} />
          </Field>
          <Field label="Credit note prefix">
            <input className="input" {...text('credit_prefix')} />
          </Field>
          <Field label="Next credit note number">
            <NumberInput min={1} step={1} {...number('next_credit_no')} />
          </Field>
          <Field label="Days until due">
            <NumberInput min={0} step={1} {...number('default_due_days')} />
          </Field>
          <Field label="Tax label" hint="e.g. Tax, VAT, GST, Sales Tax">
            <input className="input" {...text('tax_label')} />
          </Field>
          <Field label="Default tax rate (%)">
            <NumberInput min={0} max={100} step={0.01} {...number('default_tax_rate')} />
          </Field>
          <Field label="Invoice template">
            <select
              className="select"
              value={form.template}
              onChange={(e) => set('template', e.target.value)}
            >
              {TEMPLATES.map(([value, label]) => (
                <option key={value} value={value}>
                  {label}
                </option>
              ))}
            </select>
          </Field>
        </div>
        <Field label="Default payment terms">
          <textarea className="textarea textarea-2" rows={2} {...text('payment_terms')} />
        </Field>
        <Field label="Default invoice notes" hint="Good place for bank account details.">
          <textarea className="textarea" rows={3} {...text('default_notes')} />
        </Field>
        <label className="check">
          <input
            type="checkbox"
            checked={Number(form.guest_post_fields) === 1}
            onChange={(e) => set('guest_post_fields', e.target.checked ? 1 : 0)}
          />
          Show guest posting fields (Target URL, Anchor text, Live link) on items and PDFs
        </label>
        <ReminderTemplates form={form} set={set} />
      </div>
      <div className="card-foot">
        <button type="submit" className="btn btn-primary" disabled={busy}>
          {busy ? 'Saving…' : 'Save defaults'}
        </button>
      </div>
    </form>
  );
}
