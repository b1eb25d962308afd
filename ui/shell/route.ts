import { useSyncExternalStore } from 'react';

export interface Route {
  /** The fragment up to the first "?", used as is ("/" when the fragment is empty, "" before a bare query). */
  path: string;
  /** The query between the first and an optional second "?". */
  query: URLSearchParams;
}

export function parseRoute(hash: string): Route {
  const fragment = hash.startsWith('#') ? hash.slice(1) : hash;
  const q = fragment.indexOf('?');
  // Only a fragment with nothing in it is the dashboard; "?tab=x" names no path and so no screen.
  const path = q < 0 ? fragment || '/' : fragment.slice(0, q);
  let queryText = '';
  if (q >= 0) {
    const rest = fragment.slice(q + 1);
    const second = rest.indexOf('?');
    queryText = second < 0 ? rest : rest.slice(0, second);
  }
  return { path, query: new URLSearchParams(queryText) };
}

/** Path segments with empty ones dropped: "/invoices/abc/" gives ["invoices", "abc"]. */
export function pathSegments(path: string): string[] {
  return path.split('/').filter((s) => s !== '');
}

/** Shows `route` (such as "/invoices/abc/edit"), adding one history entry. */
export function navigate(route: string): void {
  // An empty fragment already shows "/": going there must not add a history
  // entry (the first sign-in of a start would otherwise leave one behind).
  const shown = window.location.hash.replace(/^#/, '') || '/';
  if (shown === route) return;
  window.location.hash = route;
}

function subscribe(listener: () => void): () => void {
  window.addEventListener('hashchange', listener);
  return () => window.removeEventListener('hashchange', listener);
}

// Parsing is cached per fragment so useSyncExternalStore sees a stable value.
let cachedHash: string | null = null;
let cachedRoute: Route = parseRoute('');
function snapshot(): Route {
  const hash = window.location.hash;
  if (hash !== cachedHash) {
    cachedHash = hash;
    cachedRoute = parseRoute(hash);
  }
  return cachedRoute;
}

export function useRoute(): Route {
  return useSyncExternalStore(subscribe, snapshot);
}
