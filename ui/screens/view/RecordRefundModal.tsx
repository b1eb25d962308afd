import { useState } from 'react';
import type { FormEvent } from 'react';
import { PAYMENT_METHODS, formatMoney, refundDue, todayIso } from '../../core';
import type { InvoiceDoc } from '../../core';
import { Field, Modal, errorMessage, showToast, useApp } from '../../shell';
import { plainNumber } from './paperFormat';
import { PaymentDetailsFields, type PaymentDetails } from './PaymentDetailsFields';

export interface RecordRefundModalProps {
  doc: InvoiceDoc;
  onClose: () => void;
  onRecorded: (doc: InvoiceDoc) => void;
}

const FORM_ID = 'record-refund-form';

/** Money paid back after a credit note: entered as a positive figure, stored as a negative payment. */
export function RecordRefundModal({ doc, onClose, onRecorded }: RecordRefundModalProps) {
  const { repo } = useApp();
  const due = refundDue(doc);
  const [amount, setAmount] = useState(() => plainNumber(due));
  const [details, setDetails] = useState<PaymentDetails>(() => ({
    date: todayIso(),
    method: PAYMENT_METHODS[0],
    reference: '',
  }));
  const { date, method, reference } = details;
  const [note, setNote] = useState('');
  const [error, setError] = useState('');
  const [saving, setSaving] = useState(false);

  const submit = async (e?: FormEvent) => {
    e?.preventDefault();
    if (saving) return;
    setError('');
    setSaving(true);
    try {
      const value = amount === '' ? 0 : Number(amount);
      const updated = await repo.addRefund(doc.id, { amount: value, date, method, reference, note });
      showToast(`Refund of ${formatMoney(value, doc.currency)} recorded`);
      onRecorded(updated);
      onClose();
    } catch (err) {
      setError(errorMessage(err));
    } finally {
      setSaving(false);
    }
  };

  return (
    <Modal
      title="Record refund"
      onClose={onClose}
      footer={
        <>
          <button type="button" className="btn" onClick={onClose}>
            Cancel
          </button>
          <button type="submit" form={FORM_ID} className="btn btn-primary" disabled={saving}>
            {saving ? 'Saving…' : 'Record refund'}
          </button>
        </>
      }
    >
      <form id={FORM_ID} className="iv-form" onSubmit={submit} noValidate>
        <div className="iv-note-box">
          Refund due to the client: <strong>{formatMoney(due, doc.currency)}</strong>
        </div>
        {error && (
          <div className="form-error" role="alert">
            {error}
          </div>
        )}
        <Field label={`Amount (${doc.currency})`}>
          <input
            className="input"
            type="number"
            min={0}
            step={0.01}
            autoFocus
            value={amount}
            onChange={(e) => setAmount(e.target.value)}
          />
        </Field>
        <PaymentDetailsFields
          dateLabel="Refund date"
          value={details}
          onChange={(patch) => setDetails((d) => ({ ...d, ...patch }))}
        />
        <Field label="Note (optional)">
          <input className="input" value={note} onChange={(e) => setNote(e.target.value)} />
        </Field>
      </form>
    </Modal>
  );
}
