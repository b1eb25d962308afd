import { useState, type FormEvent } from 'react';
import type { AuthService, UserRow } from '../core';
import { AuthLayout } from './AuthLayout';
import { Field } from './Field';
import { RecoveryKeyCard } from './RecoveryKeyCard';
import { errorMessage } from './toast';

export interface RegisterProps {
  auth: AuthService;
  onSignedIn: (user: UserRow) => void;
}

export function Register({ auth, onSignedIn }: RegisterProps) {
  const [name, setName] = useState('');
  const [email, setEmail] = useState('');
  const [password, setPassword] = useState('');
  const [confirm, setConfirm] = useState('');
  const [error, setError] = useState('');
  const [busy, setBusy] = useState(false);
  const [created, setCreated] = useState<{ user: UserRow; recoveryKey: string } | null>(null);

  async function submit(event: FormEvent) {
    event.preventDefault();
    setError('');
    if (password !== confirm) {
      setError('Passwords do not match.');
      return;
    }
    setBusy(true);
    try {
      const result = await auth.register(name, email, password);
      setCreated({ user: result.user, recoveryKey: result.recoveryKey });
    } catch (failure) {
      setError(errorMessage(failure));
    } finally {
      setBusy(false);
    }
  }

  if (created) {
    return (
      <AuthLayout>
        <RecoveryKeyCard
          user={created.user}
          recoveryKey={created.recoveryKey}
          onContinue={onSignedIn}
        />
      </AuthLayout>
    );
  }

  return (
    <AuthLayout>
      <form className="auth-card" noValidate onSubmit={submit}>
        <h1>Create your account</h1>
        <p className="auth-sub">Start sending professional invoices today.</p>
        {error ? (
          <div className="form-error" role="alert">
            {error}
          </div>
        ) : null}
        <Field label="Full name">
          <input
            className="input"
            autoComplete="name"
            autoFocus
            value={name}
            onChange={(e) => setName(e.target.value)}
          />
        </Field>
        <Field label="Email">
          <input
            className="input"
            type="email"
            autoComplete="email"
            value={email}
            onChange={(e) => setEmail(e.target.value)}
          />
        </Field>
        <Field label="Password" hint="At least 8 characters with letters and numbers.">
          <input
            className="input"
            type="password"
            autoComplete="new-password"
            value={password}
            onChange={(e) => setPassword(e.target.value)}
          />
        </Field>
        <Field label="Confirm password">
          <input
            className="input"
            type="password"
            autoComplete="new-password"
            value={confirm}
            onChange={(e) => setConfirm(e.target.value)}
          />
        </Field>
        <button type="submit" className="btn btn-primary btn-block" disabled={busy}>
          {busy ? 'Creating…' : 'Create account'}
        </button>
        <p className="auth-alt">
          Already have an account? <a href="#/login">Sign in</a>
        </p>
      </form>
    </AuthLayout>
  );
}
