import { useEffect, useState } from 'react';
import { boot, type BootResult } from './boot';
import { BootFailure } from './BootFailure';
import { LoadingSpinner } from './LoadingSpinner';
import { startTheme } from './theme';
import { UserGate } from './UserGate';
import { ToastArea } from './ToastArea';
import { errorMessage } from './toast';

type BootState =
  { kind: 'booting' } | { kind: 'failed'; message: string } | { kind: 'ready'; result: BootResult };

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
      {state.kind === 'ready' ? <UserGate result={state.result} /> : null}
      <ToastArea />
    </>
  );
}
