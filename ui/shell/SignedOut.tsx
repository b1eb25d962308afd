import type { AuthService, UserRow } from '../core';
import { Register } from './Register';
import { ResetPassword } from './ResetPassword';
import { useRoute } from './route';
import { SignIn } from './SignIn';

export interface SignedOutProps {
  auth: AuthService;
  onSignedIn: (user: UserRow) => void;
}

export function SignedOut({ auth, onSignedIn }: SignedOutProps) {
  const { path } = useRoute();
  if (path === '/register') return <Register auth={auth} onSignedIn={onSignedIn} />;
  if (path === '/forgot') return <ResetPassword auth={auth} />;
  return <SignIn auth={auth} onSignedIn={onSignedIn} />;
}
