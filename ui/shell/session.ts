import { createContext, useContext } from 'react';
import type { AuthService, DataService, SettingsRow, UserRow } from '../core';
import type { AutoBackupFailure } from './storage';

/** Everything a signed-in screen works through. */
export interface AppSession {
  auth: AuthService;
  user: UserRow;
  /** One data service for the whole session, bound to `user.id`. */
  repo: DataService;
  /** The settings as last loaded. */
  settings: SettingsRow;
  /** Reads the settings again and publishes them to every screen. */
  reloadSettings: () => Promise<void>;
  /** Data version: list screens reload when it changes. Starts at 0. */
  version: number;
  /** Raises `version` after a change that other screens show. */
  bump: () => void;
  /** The automatic backup that failed most recently, until one is written. */
  autoBackupFailure: AutoBackupFailure | null;
  /** Forgets the remembered user and ends the session. */
  logout: () => void;
}

export const AppContext = createContext<AppSession | null>(null);

export function useApp(): AppSession {
  const session = useContext(AppContext);
  if (!session) throw new Error('useApp outside session');
  return session;
}
