import type { FormEvent, ReactNode } from 'react';
import { useState } from 'react';
import { Field } from './Field';
import { useAction, type Action } from './useAction';

export interface PasswordInputProps {
  value: string;
  onChange: (value: string) => void;
  autoComplete: 'current-password' | 'new-password';
  /** Given by the Field around it, which ties its label and hint to the input by these. */
  id?: string;
  'aria-describedby'?: string;
}

export function PasswordInput({ onChange, ...input }: PasswordInputProps) {
  return (
    <input
      className="input"
      type="password"
      {...input}
      onChange={(e) => onChange(e.target.value)}
    />
  );
}

/** A new password typed twice, as registering, resetting and changing it ask for. */
export interface NewPassword extends Action {
  password: string;
  confirm: string;
  setPassword: (value: string) => void;
  setConfirm: (value: string) => void;
  /** Stops at `mismatch` when the two differ, else saves the password with the form's message box for failures. */
  submit: (event: FormEvent, save: (password: string) => Promise<void>) => void;
}

export function useNewPassword(mismatch: string): NewPassword {
  const [password, setPassword] = useState('');
  const [confirm, setConfirm] = useState('');
  const action = useAction('inline');

  function submit(event: FormEvent, save: (password: string) => Promise<void>) {
    event.preventDefault();
    if (password !== confirm) action.fail(mismatch);
    else void action.run(() => save(password));
  }

  return { ...action, password, confirm, setPassword, setConfirm, submit };
}

export interface NewPasswordFieldsProps {
  form: NewPassword;
  labels: [string, string];
  hint?: ReactNode;
}

export function NewPasswordFields({ form, labels, hint }: NewPasswordFieldsProps) {
  return (
    <>
      <Field label={labels[0]} hint={hint}>
        <PasswordInput
          autoComplete="new-password"
          value={form.password}
          onChange={form.setPassword}
        />
      </Field>
      <Field label={labels[1]}>
        <PasswordInput
          autoComplete="new-password"
          value={form.confirm}
          onChange={form.setConfirm}
        />
      </Field>
    </>
  );
}
