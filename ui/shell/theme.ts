import { useSyncExternalStore } from 'react';
import { readStored, writeStored, THEME_KEY } from './storage';

export type Theme = 'light' | 'dark';

let current: Theme = 'light';
const listeners = new Set<() => void>();

function isTheme(value: unknown): value is Theme {
  return value === 'light' || value === 'dark';
}

function systemTheme(): Theme {
  try {
    return window.matchMedia('(prefers-color-scheme: dark)').matches ? 'dark' : 'light';
  } catch {
    return 'light';
  }
}

/**
 * Runs before React draws anything: whatever is stored is put on the page as
 * is, so a returning user never sees the other palette flash by. A stored
 * value that is not a theme is corrected by startTheme afterwards.
 */
export function applyStoredThemeEarly(): void {
  const stored = readStored(THEME_KEY);
  if (stored !== null) document.documentElement.setAttribute('data-theme', stored);
}

export function setTheme(theme: Theme): void {
  current = theme;
  document.documentElement.setAttribute('data-theme', theme);
  writeStored(THEME_KEY, theme);
  for (const listener of listeners) listener();
}

/** Settles the theme for this start: the stored one, or else the system's. */
export function startTheme(): void {
  const stored = readStored(THEME_KEY);
  setTheme(isTheme(stored) ? stored : systemTheme());
}

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

export function useTheme(): { theme: Theme; toggle: () => void } {
  const theme = useSyncExternalStore(subscribe, () => current);
  return { theme, toggle: () => setTheme(current === 'dark' ? 'light' : 'dark') };
}
