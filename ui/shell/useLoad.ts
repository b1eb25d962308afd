import { useEffect, useState, type DependencyList } from 'react';

/**
 * What `load` gives, loaded again whenever a dependency changes; null until
 * the first load arrives. A failed load keeps what was there (a spinner at
 * first): the next change tries again.
 */
export function useLoad<T>(load: () => Promise<T>, deps: DependencyList): T | null {
  const [value, setValue] = useState<T | null>(null);
  useEffect(() => {
    let alive = true;
    load().then(
      (next) => {
        if (alive) setValue(next);
      },
      () => undefined,
    );
    return () => {
      alive = false;
    };
    // The caller names what the load depends on, as with useEffect (a
    // version number among them asks for a fresh load).
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, deps);
  return value;
}
