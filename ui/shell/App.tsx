import { useCallback, useEffect, useState } from 'react';
import type { UserRow } from '../core';
import { AppProvider } from './AppProvider';
import { boot, type BootResult } from './boot';
import { BootFailure } from './BootFailure';
import { LoadingSpinner } from './LoadingSpinner';
import { ScreenRouter } from './ScreenRouter';
import { SignedOut } from './SignedOut';
import { startTheme } from './theme';
import { ToastArea } from './ToastArea';
import { errorMessage } from './toast';

type BootState = { kind: 'booting' } | { kind: 'failed'; message: string } | { kind: 'ready'; result: BootResult };

function Signed({ result }: { result: BootResult }) {
  const [user, setUser] = useState<UserRow | null>(result.rememberedUser);
  const signOut = useCallback(() => setUser(null), []);
  if (!user) return <SignedOut auth={result.auth} onSignedIn={setUser} />;
  return (
    <AppProvider key={user.id} auth={result.auth} user={user} onSignedOut={signOut}>
      <ScreenRouter />
    </AppProvider>
  );
}

export function App() {
  const [state, setState] = useState<BootState>({ kind: 'booting' });

  useEffect(() => {
    startTheme();
    let live = true;
    boot().then(
      (result) => live && setState({ kind: 'ready', result }),
      (failure: unknown) => live && setState({ kind: 'failed', message: errorMessage(failure) }),
    );
    return () => {
      live = false;
    };
  }, []);

  return (
    <>
      {state.kind === 'booting' ? <LoadingSpinner fullWindow /> : null}
      {state.kind === 'failed' ? <BootFailure message={state.message} /> : null}
      {state.kind === 'ready' ? <Signed result={state.result} /> : null}
      <ToastArea />
    </>
  );
}
