import { useState, type FormEvent } from 'react';
import type { AuthService, UserRow } from '../core';
import { AuthLayout } from './AuthLayout';
import { Field } from './Field';
import { navigate } from './route';
import { rememberUser } from './storage';
import { errorMessage } from './toast';

export interface SignInProps {
  auth: AuthService;
  onSignedIn: (user: UserRow) => void;
}

export function SignIn({ auth, onSignedIn }: SignInProps) {
  const [email, setEmail] = useState('');
  const [password, setPassword] = useState('');
  const [keep, setKeep] = useState(true);
  const [error, setError] = useState('');
  const [busy, setBusy] = useState(false);

  async function submit(event: FormEvent) {
    event.preventDefault();
    setError('');
    if (email === '' || password === '') {
      setError('Enter your email and password.');
      return;
    }
    setBusy(true);
    try {
      const user = await auth.login(email, password);
      rememberUser(keep ? user.id : null);
      navigate('/');
      onSignedIn(user);
    } catch (failure) {
      setError(errorMessage(failure));
      setBusy(false);
    }
  }

  return (
    <AuthLayout>
      <form className="auth-card" noValidate onSubmit={submit}>
        <h1>Welcome back</h1>
        <p className="auth-sub">Sign in to manage your invoices.</p>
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
        <Field label="Password">
          <input
            className="input"
            type="password"
            autoComplete="current-password"
            value={password}
            onChange={(e) => setPassword(e.target.value)}
          />
        </Field>
        <div className="auth-row">
          <label className="check">
            <input type="checkbox" checked={keep} onChange={(e) => setKeep(e.target.checked)} />
            Keep me signed in
          </label>
          <a href="#/forgot">Forgot password?</a>
        </div>
        <button type="submit" className="btn btn-primary btn-block" disabled={busy}>
          {busy ? 'Signing in…' : 'Sign in'}
        </button>
        <p className="auth-alt">
          No account yet? <a href="#/register">Create one</a>
        </p>
      </form>
    </AuthLayout>
  );
}
