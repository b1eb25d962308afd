import { useState } from 'react';
import type { AuthService, UserRow } from '../core';
import { AuthForm } from './AuthForm';
import { AuthLayout } from './AuthLayout';
import { Field } from './Field';
import { NewPasswordFields, useNewPassword } from './PasswordFields';
import { RecoveryKeyCard } from './RecoveryKeyCard';

export interface RegisterProps {
  auth: AuthService;
  onSignedIn: (user: UserRow) => void;
}

export function Register({ auth, onSignedIn }: RegisterProps) {
  const [name, setName] = useState('');
  const [email, setEmail] = useState('');
  const form = useNewPassword('Passwords do not match.');
  const [created, setCreated] = useState<{ user: UserRow; recoveryKey: string } | null>(null);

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
      <AuthForm
        title="Create your account"
        subtitle="Start sending professional invoices today."
        error={form.error}
        onSubmit={(event) =>
          form.submit(event, async (password) => {
            const result = await auth.register(name, email, password);
            setCreated({ user: result.user, recoveryKey: result.recoveryKey });
          })
        }
      >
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
        <NewPasswordFields
          form={form}
          labels={['Password', 'Confirm password']}
          hint="At least 8 characters with letters and numbers."
        />
        <button type="submit" className="btn btn-primary btn-block" disabled={form.busy}>
          {form.busy ? 'Creating…' : 'Create account'}
        </button>
        <p className="auth-alt">
          Already have an account? <a href="#/login">Sign in</a>
        </p>
      </AuthForm>
    </AuthLayout>
  );
}
