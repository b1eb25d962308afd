import {
  useEffect,
  useState,
  type DependencyList,
  type Dispatch,
  type SetStateAction,
} from 'react';
import { errorMessage } from './toast';

/**
 * Starts `load` and hands its outcome to `settle`, unless the returned cancel
 * ran first: a reply that arrives after the screen closed or its dependencies
 * moved on must not overwrite what the newer load shows.
 */
function guardedLoad<T>(
  load: (alive: () => boolean) => Promise<T>,
  settle: { done: (value: T) => void; failed: (error: unknown) => void },
): () => void {
  let alive = true;
  const isAlive = () => alive;
  load(isAlive).then(
    (value) => {
      if (alive) settle.done(value);
    },
    (error: unknown) => {
      if (alive) settle.failed(error);
    },
  );
  return () => {
    alive = false;
  };
}

/**
 * What `load` gives, loaded again whenever a dependency changes; null until
 * the first load arrives. A failed load keeps what was there (a spinner at
 * first): the next change tries again.
 */
export function useLoad<T>(load: () => Promise<T>, deps: DependencyList): T | null {
  return useEditableLoad(load, deps)[0];
}

/**
 * `useLoad` with a setter, for a screen that shows its own change at once
 * while the fresh load it asked for is on its way.
 */
export function useEditableLoad<T>(
  load: () => Promise<T>,
  deps: DependencyList,
): [T | null, Dispatch<SetStateAction<T | null>>] {
  const [value, setValue] = useState<T | null>(null);
  useEffect(
    () => guardedLoad(load, { done: setValue, failed: () => undefined }),
    // The caller names what the load depends on, as with useEffect (a
    // version number among them asks for a fresh load).
    // eslint-disable-next-line react-hooks/exhaustive-deps
    deps,
  );
  return [value, setValue];
}

/** A load under way, arrived, or failed with its message and a way to try again. */
export type LoadState<T> =
  | { status: 'loading' }
  | { status: 'done'; value: T }
  | { status: 'failed'; message: string; retry: () => void };

/**
 * Like `useLoad`, but each change of the dependencies starts again from
 * 'loading', and a failure is shown with a retry instead of a lasting
 * spinner. A load of several steps is given `alive()` so that it can stop
 * before acting (navigating, say) on a step that is no longer wanted.
 */
export function useLoadState<T>(
  load: (alive: () => boolean) => Promise<T>,
  deps: DependencyList,
): LoadState<T> {
  const [state, setState] = useState<LoadState<T>>({ status: 'loading' });
  const [attempt, setAttempt] = useState(0);
  useEffect(() => {
    setState({ status: 'loading' });
    return guardedLoad(load, {
      done: (value) => setState({ status: 'done', value }),
      failed: (error) =>
        setState({
          status: 'failed',
          message: errorMessage(error),
          retry: () => setAttempt((n) => n + 1),
        }),
    });
    // As with useLoad, the caller names the dependencies.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [...deps, attempt]);
  return state;
}
