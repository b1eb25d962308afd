import type { FormEvent, ReactNode } from 'react';
import { FormError } from './FormError';

export interface AuthFormProps {
  title: string;
  subtitle: string;
  error: string;
  onSubmit: (event: FormEvent) => void;
  children: ReactNode;
}

/** The card of the signed-out screens: heading, the failure of the last try, the fields. */
export function AuthForm({ title, subtitle, error, onSubmit, children }: AuthFormProps) {
  return (
    <form className="auth-card" noValidate onSubmit={onSubmit}>
      <h1>{title}</h1>
      <p className="auth-sub">{subtitle}</p>
      <FormError text={error} />
      {children}
    </form>
  );
}
