import { useState, type FormEvent } from 'react';
import type { AuthService, UserRow } from '../core';
import { AuthForm } from './AuthForm';
import { AuthLayout } from './AuthLayout';
import { Field } from './Field';
import { PasswordInput } from './PasswordFields';
import { navigate } from './route';
import { rememberUser } from './storage';
import { useAction } from './useAction';

export interface SignInProps {
  auth: AuthService;
  onSignedIn: (user: UserRow) => void;
}

export function SignIn({ auth, onSignedIn }: SignInProps) {
  const [email, setEmail] = useState('');
  const [password, setPassword] = useState('');
  const [keep, setKeep] = useState(true);
  const action = useAction('inline');

  function submit(event: FormEvent) {
    event.preventDefault();
    if (email === '' || password === '') {
      action.fail('Enter your email and password.');
      return;
    }
    void action.run(async () => {
      const user = await auth.login(email, password);
      rememberUser(keep ? user.id : null);
      navigate('/');
      onSignedIn(user);
    });
  }

  return (
    <AuthLayout>
      <AuthForm
        title="Welcome back"
        subtitle="Sign in to manage your invoices."
        error={action.error}
        onSubmit={submit}
      >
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
          <PasswordInput autoComplete="current-password" value={password} onChange={setPassword} />
        </Field>
        <div className="auth-row">
          <label className="check">
            <input type="checkbox" checked={keep} onChange={(e) => setKeep(e.target.checked)} />
            Keep me signed in
          </label>
          <a href="#/forgot">Forgot password?</a>
        </div>
        <button type="submit" className="btn btn-primary btn-block" disabled={action.busy}>
          {action.busy ? 'Signing in…' : 'Sign in'}
        </button>
        <p className="auth-alt">
          No account yet? <a href="#/register">Create one</a>
        </p>
      </AuthForm>
    </AuthLayout>
  );
}
