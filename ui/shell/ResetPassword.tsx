import { useState, type FormEvent } from 'react';
import type { AuthService } from '../core';
import { AuthLayout } from './AuthLayout';
import { Field } from './Field';
import { errorMessage } from './toast';

export interface ResetPasswordProps {
  auth: AuthService;
}

export function ResetPassword({ auth }: ResetPasswordProps) {
  const [email, setEmail] = useState('');
  const [key, setKey] = useState('');
  const [password, setPassword] = useState('');
  const [confirm, setConfirm] = useState('');
  const [error, setError] = useState('');
  const [busy, setBusy] = useState(false);
  const [done, setDone] = useState(false);

  async function submit(event: FormEvent) {
    event.preventDefault();
    setError('');
    if (password !== confirm) {
      setError('Passwords do not match.');
      return;
    }
    setBusy(true);
    try {
      await auth.resetPassword(email, key, password);
      setDone(true);
    } catch (failure) {
      setError(errorMessage(failure));
    } finally {
      setBusy(false);
    }
  }

  if (done) {
    return (
      <AuthLayout>
        <div className="auth-card">
          <h1>Password updated</h1>
          <p className="muted">You can now sign in with your new password.</p>
          <a className="btn btn-primary btn-block" href="#/login">
            Go to sign in
          </a>
        </div>
      </AuthLayout>
    );
  }

  return (
    <AuthLayout>
      <form className="auth-card" noValidate onSubmit={submit}>
        <h1>Reset password</h1>
        <p className="auth-sub">Use the recovery key you saved when you created your account.</p>
        {error ? (
          <div className="form-error" role="alert">
            {error}
          </div>
        ) : null}
        <Field label="Email">
          <input
            className="input"
            type="email"
            autoComplete="username"
            autoFocus
            value={email}
            onChange={(e) => setEmail(e.target.value)}
          />
        </Field>
        <Field label="Recovery key">
          <input
            className="input mono"
            autoComplete="off"
            spellCheck={false}
            placeholder="XXXX-XXXX-XXXX-XXXX-XXXX"
            value={key}
            onChange={(e) => setKey(e.target.value)}
          />
        </Field>
        <Field label="New password">
          <input
            className="input"
            type="password"
            autoComplete="new-password"
            value={password}
            onChange={(e) => setPassword(e.target.value)}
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
        <button type="submit" className="btn btn-primary btn-block" disabled={busy}>
          {busy ? 'Saving…' : 'Reset password'}
        </button>
        <p className="auth-alt">
          <a className="muted" href="#/login">
            Back to sign in
          </a>
        </p>
      </form>
    </AuthLayout>
  );
}
