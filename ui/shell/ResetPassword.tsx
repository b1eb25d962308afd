import { useState } from 'react';
import type { AuthService } from '../core';
import { AuthForm } from './AuthForm';
import { AuthLayout } from './AuthLayout';
import { Field } from './Field';
import { NewPasswordFields, useNewPassword } from './PasswordFields';

export interface ResetPasswordProps {
  auth: AuthService;
}

export function ResetPassword({ auth }: ResetPasswordProps) {
  const [email, setEmail] = useState('');
  const [key, setKey] = useState('');
  const form = useNewPassword('Passwords do not match.');
  const [done, setDone] = useState(false);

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
      <AuthForm
        title="Reset password"
        subtitle="Use the recovery key you saved when you created your account."
        error={form.error}
        onSubmit={(event) =>
          form.submit(event, async (password) => {
            await auth.resetPassword(email, key, password);
            setDone(true);
          })
        }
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
        <NewPasswordFields form={form} labels={['New password', 'Confirm new password']} />
        <button type="submit" className="btn btn-primary btn-block" disabled={form.busy}>
          {form.busy ? 'Saving…' : 'Reset password'}
        </button>
        <p className="auth-alt">
          <a className="muted" href="#/login">
            Back to sign in
          </a>
        </p>
      </AuthForm>
    </AuthLayout>
  );
}
