import { useState } from 'react';
import { PAYMENT_METHODS, formatMoney, refundDue, todayIso } from '../../core';
import type { InvoiceDoc } from '../../core';
import { Field, FormDialog, showToast, useApp } from '../../shell';
import { plainNumber } from './paperFormat';
import { PaymentDetailsFields, type PaymentDetails } from './PaymentDetailsFields';

export interface RecordRefundModalProps {
  doc: InvoiceDoc;
  onClose: () => void;
  onRecorded: (doc: InvoiceDoc) => void;
}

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

  const submit = async () => {
    const value = amount === '' ? 0 : Number(amount);
    const updated = await repo.addRefund(doc.id, { amount: value, date, method, reference, note });
    showToast(`Refund of ${formatMoney(value, doc.currency)} recorded`);
    onRecorded(updated);
  };

  return (
    <FormDialog
      title="Record refund"
      submitLabel="Record refund"
      onSubmit={submit}
      onClose={onClose}
    >
      <div className="iv-note-box">
        Refund due to the client: <strong>{formatMoney(due, doc.currency)}</strong>
      </div>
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
    </FormDialog>
  );
}
