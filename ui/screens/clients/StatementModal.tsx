import { useState } from 'react';
import { todayIso } from '../../core';
import type { ClientRow } from '../../core';
import { DialogButtons, Field, Icon, Modal, useAction, useApp } from '../../shell';
import { downloadStatement } from '../../output/statementActions';

export interface StatementModalProps {
  client: ClientRow;
  /** The client's invoice currencies, most used first; never empty. */
  currencies: readonly string[];
  onClose: () => void;
}

/** Period and currency of a statement; this year so far unless changed. */
export function StatementModal({ client, currencies, onClose }: StatementModalProps) {
  const { repo, settings } = useApp();
  const today = todayIso();
  const [from, setFrom] = useState(`${today.slice(0, 4)}-01-01`);
  const [to, setTo] = useState(today);
  const [currency, setCurrency] = useState(currencies[0]);
  const making = useAction();
  const invalid = from === '' || to === '' || from > to;

  const make = () =>
    making.run(() => downloadStatement(repo, client, settings, currency, from, to, today));

  return (
    <Modal
      title="Statement"
      onClose={onClose}
      width={460}
      footer={
        <DialogButtons onCancel={onClose}>
          <button
            type="button"
            className="btn btn-primary"
            disabled={making.busy || invalid}
            onClick={() => void make()}
          >
            <Icon name="download" size={16} />
            Download PDF
          </button>
        </DialogButtons>
      }
    >
      <div className="st-form">
        <p className="muted">
          Every invoice, credit note and payment of the period, with the running balance.
        </p>
        <div className="st-grid">
          <Field label="From">
            <input
              className="input"
              type="date"
              value={from}
              onChange={(e) => setFrom(e.target.value)}
            />
          </Field>
          <Field
            label="To"
            hint={
              invalid && from !== '' && to !== '' ? 'The period ends before it starts.' : undefined
            }
          >
            <input
              className="input"
              type="date"
              value={to}
              onChange={(e) => setTo(e.target.value)}
            />
          </Field>
        </div>
        <Field label="Currency">
          <select className="select" value={currency} onChange={(e) => setCurrency(e.target.value)}>
            {currencies.map((code) => (
              <option key={code} value={code}>
                {code}
              </option>
            ))}
          </select>
        </Field>
      </div>
    </Modal>
  );
}
