import { useState } from 'react';
import {
  ConfirmDialog,
  Field,
  FormError,
  Icon,
  NewPasswordFields,
  PasswordInput,
  showToast,
  useApp,
  useNewPassword,
} from '../../shell';
import { NewKeyDialog } from './NewKeyDialog';

export function AccountTab() {
  const { auth, user } = useApp();
  const [current, setCurrent] = useState('');
  const form = useNewPassword('New passwords do not match.');
  const [asking, setAsking] = useState(false);
  const [newKey, setNewKey] = useState('');

  async function generate() {
    const key = await auth.newRecoveryKey(user.id);
    setNewKey(key);
  }

  return (
    <div className="stack">
      <form
        className="card settings-card"
        onSubmit={(event) =>
          form.submit(event, async (next) => {
            await auth.changePassword(user.id, current, next);
            setCurrent('');
            form.setPassword('');
            form.setConfirm('');
            showToast('Password changed');
          })
        }
        noValidate
        aria-label="Change password"
      >
        <div className="card-head">
          <h2>Change password</h2>
          <span className="faint small">{user.email}</span>
        </div>
        <div className="card-body stack">
          <FormError text={form.error} />
          <div className="grid-3">
            <Field label="Current password">
              <PasswordInput
                autoComplete="current-password"
                value={current}
                onChange={setCurrent}
              />
            </Field>
            <NewPasswordFields form={form} labels={['New password', 'Confirm new password']} />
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
