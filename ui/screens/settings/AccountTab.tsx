import { useState, type FormEvent } from 'react';
import { ConfirmDialog, Field, Icon, errorMessage, showToast, useApp } from '../../shell';
import { FormError } from './FormError';
import { NewKeyDialog } from './NewKeyDialog';

export function AccountTab() {
  const { auth, user } = useApp();
  const [current, setCurrent] = useState('');
  const [next, setNext] = useState('');
  const [confirm, setConfirm] = useState('');
  const [error, setError] = useState('');
  const [asking, setAsking] = useState(false);
  const [newKey, setNewKey] = useState('');

  async function changePassword(event: FormEvent) {
    event.preventDefault();
    setError('');
    if (next !== confirm) {
      setError('New passwords do not match.');
      return;
    }
    try {
      await auth.changePassword(user.id, current, next);
      setCurrent('');
      setNext('');
      setConfirm('');
      showToast('Password changed');
    } catch (e) {
      setError(errorMessage(e));
    }
  }

  async function generate() {
    const key = await auth.newRecoveryKey(user.id);
    setNewKey(key);
  }

  return (
    <div className="stack">
      <form
        className="card settings-card"
        onSubmit={changePassword}
        noValidate
        aria-label="Change password"
      >
        <div className="card-head">
          <h2>Change password</h2>
          <span className="faint small">{user.email}</span>
        </div>
        <div className="card-body stack">
          <FormError text={error} />
          <div className="grid-3">
            <Field label="Current password">
              <input
                className="input"
                type="password"
                autoComplete="current-password"
                value={current}
                onChange={(e) => setCurrent(e.target.value)}
              />
            </Field>
            <Field label="New password">
              <input
                className="input"
                type="password"
                autoComplete="new-password"
                value={next}
                onChange={(e) => setNext(e.target.value)}
              />
            </Field>
            <Field label="Confirm new password">
              <input
                className="input"
                type="password"
                autoComplete="new-password"
                value={confirm}
                onChange={(e) => setConfirm(e.target.value)}
              />
            </Field>
          </div>
        </div>
        <div className="card-foot">
          <button type="submit" className="btn btn-primary">
            Update password
          </button>
        </div>
      </form>

      <section className="card settings-card" aria-label="Recovery key">
        <div className="card-head">
          <h2>Recovery key</h2>
        </div>
        <div className="card-body recovery-row">
          <p className="muted">
            Lost your recovery key? Create a new one. The old key will stop working.
          </p>
          <button type="button" className="btn" onClick={() => setAsking(true)}>
            <Icon name="shield" />
            Generate new recovery key
          </button>
        </div>
      </section>

      {asking ? (
        <ConfirmDialog
          title="Generate a new recovery key?"
          message="Your current recovery key will stop working."
          confirmLabel="Generate"
          onConfirm={generate}
          onClose={() => setAsking(false)}
        />
      ) : null}
      {newKey ? <NewKeyDialog recoveryKey={newKey} onClose={() => setNewKey('')} /> : null}
    </div>
  );
}
