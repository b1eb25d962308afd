import { useRef, useState } from 'react';
import { errorMessage, showToast } from './toast';

/** Where a failed action's message goes: a toast, or the form's own error box. */
export type FailureShown = 'toast' | 'inline';

export interface Action {
  /** True while an action runs; its button shows so and refuses a second press. */
  busy: boolean;
  /** The inline failure message, '' when there is none. */
  error: string;
  /** Shows a message inline without running anything (a check that failed first). */
  fail: (message: string) => void;
  /**
   * Runs `action` unless one is already running: busy meanwhile, the inline
   * message cleared first, a failure shown where `shown` says.
   */
  run: (action: () => Promise<void>) => Promise<void>;
}

export function useAction(shown: FailureShown = 'toast'): Action {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState('');
  // A ref as well as the state: two presses in one frame both see busy false.
  const running = useRef(false);

  async function run(action: () => Promise<void>): Promise<void> {
    if (running.current) return;
    running.current = true;
    setError('');
    setBusy(true);
    try {
      await action();
    } catch (e) {
      if (shown === 'inline') setError(errorMessage(e));
      else showToast(errorMessage(e), 'error');
    } finally {
      running.current = false;
      setBusy(false);
    }
  }

  return { busy, error, fail: setError, run };
}
