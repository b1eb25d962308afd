import { useCallback, useState } from 'react';
import type { UserRow } from '../core';
import { AppProvider } from './AppProvider';
import type { BootResult } from './boot';
import { ScreenRouter } from './ScreenRouter';
import { SignedOut } from './SignedOut';

export interface UserGateProps {
  result: BootResult;
}

// Holds the current user: the sign-in screens without one, the session and
// its screens with one. The session is keyed by user id so a new user never
// inherits the previous one's data service or settings.
export function UserGate({ result }: UserGateProps) {
  const [user, setUser] = useState<UserRow | null>(result.rememberedUser);
  const signOut = useCallback(() => setUser(null), []);
  if (!user) return <SignedOut auth={result.auth} onSignedIn={setUser} />;
  return (
    <AppProvider key={user.id} auth={result.auth} user={user} onSignedOut={signOut}>
      <ScreenRouter />
    </AppProvider>
  );
}
