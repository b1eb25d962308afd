import { useState } from 'react';
import {
  PAYMENT_METHODS,
  balanceDue,
  formatMoney,
  toCents,
  todayIso,
  validatePaymentAmount,
} from '../../core';
import type { InvoiceDoc } from '../../core';
import { Field, FormDialog, showToast, useApp } from '../../shell';
import { plainNumber } from './paperFormat';
import { PaymentDetailsFields, type PaymentDetails } from './PaymentDetailsFields';

export interface RecordPaymentModalProps {
  doc: InvoiceDoc;
  onClose: () => void;
  onRecorded: (doc: InvoiceDoc) => void;
}

export function RecordPaymentModal({ doc, onClose, onRecorded }: RecordPaymentModalProps) {
  const { repo } = useApp();
  const balance = balanceDue(doc);
  const [amount, setAmount] = useState(() => plainNumber(Math.max(0, balance)));
  const [details, setDetails] = useState<PaymentDetails>(() => ({
    date: todayIso(),
    method: PAYMENT_METHODS[0],
    reference: '',
  }));
  const { date, method, reference } = details;
  const [note, setNote] = useState('');
  const [adjustment, setAdjustment] = useState(false);

  const value = amount === '' ? 0 : Number(amount);
  const exceeds = toCents(value) > toCents(balance);
  // The box only counts while it is on screen: lowering the amount hides it and drops the claim.
  const isAdjustment = exceeds && adjustment;

  const submit = async () => {
    const updated = await repo.addPayment(doc.id, {
      amount: value,
      date,
      method,
      reference,
      note,
      is_adjustment: isAdjustment ? 1 : 0,
    });
    showToast(`Payment of ${formatMoney(value, doc.currency)} recorded`);
    onRecorded(updated);
  };

  return (
    <FormDialog
      title="Record payment"
      submitLabel="Record payment"
      className="iv-form"
      check={() => validatePaymentAmount(balance, value, { isAdjustment, note })}
      onSubmit={submit}
      onClose={onClose}
      lead={
        <div className="iv-note-box">
          Remaining balance: <strong>{formatMoney(balance, doc.currency)}</strong>
        </div>
      }
    >
      <Field label={`Amount (${doc.currency})`}>
        <input
          className={exceeds && !adjustment ? 'input input-invalid' : 'input'}
          type="number"
          min={0}
          step={0.01}
          autoFocus
          aria-invalid={exceeds && !adjustment}
          value={amount}
          onChange={(e) => setAmount(e.target.value)}
        />
      </Field>
      <PaymentDetailsFields
        dateLabel="Payment date"
        value={details}
        onChange={(patch) => setDetails((d) => ({ ...d, ...patch }))}
      />
      <Field label={isAdjustment ? 'Reason for adjustment *' : 'Note (optional)'}>
        <input className="input" value={note} onChange={(e) => setNote(e.target.value)} />
      </Field>
      {exceeds && (
        <label className="iv-adjust-box">
          <input
            type="checkbox"
            checked={adjustment}
            onChange={(e) => setAdjustment(e.target.checked)}
          />
          <span>Authorized adjustment – allow this payment to exceed the balance</span>
        </label>
      )}
    </FormDialog>
  );
}
