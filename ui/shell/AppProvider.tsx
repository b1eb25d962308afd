import { useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import {
  DataService,
  backupChunks,
  nowIso,
  todayIso,
  type AuthService,
  type SettingsRow,
  type UserRow,
} from '../core';
import { getPlatform } from '../platform';
import { autoBackupFileName, backedUpToday } from './autoBackup';
import { runDueInvoices } from './dueInvoices';
import { LoadingSpinner } from './LoadingSpinner';
import { navigate } from './route';
import { AppContext, type AppSession } from './session';
import {
  readAutoBackupFailure,
  recordAutoBackupFailure,
  rememberUser,
  type AutoBackupFailure,
} from './storage';
import { errorMessage } from './toast';

export const AUTO_BACKUP_DELAY_MS = 2500;

export interface AppProviderProps {
  auth: AuthService;
  user: UserRow;
  /** Drops the current user at the root, which discards this session. */
  onSignedOut: () => void;
  children: ReactNode;
}

// One session per signed-in user: the root keys this component by user id,
// so a different user never sees the previous one's data service or settings.
export function AppProvider({ auth, user, onSignedOut, children }: AppProviderProps) {
  const repo = useMemo(() => new DataService(getPlatform().sql, user.id), [user.id]);
  const [settings, setSettings] = useState<SettingsRow | null>(null);
  const [version, setVersion] = useState(0);
  const [autoBackupFailure, setAutoBackupFailure] = useState<AutoBackupFailure | null>(() =>
    readAutoBackupFailure(user.id),
  );

  useEffect(() => {
    let live = true;
    repo.getSettings().then(
      (row) => {
        if (live) setSettings(row);
      },
      () => undefined, // the spinner stays; there is nothing to show without settings
    );
    return () => {
      live = false;
    };
  }, [repo]);

  // The daily backup: whenever the held settings change, check again and
  // restart the wait, so a reload or restore shortly after sign-in is taken
  // into account before anything is written. One that failed today is not
  // tried again until tomorrow: each try reads the whole account.
  useEffect(() => {
    if (!settings || backedUpToday(settings.last_backup_at)) return;
    if (autoBackupFailure?.date === todayIso()) return;
    const timer = window.setTimeout(async () => {
      try {
        const data = await repo.exportData();
        const where = await getPlatform().writeAutoBackup(
          autoBackupFileName(user.email, todayIso()),
          await backupChunks(data, false),
        );
        if (!where) throw new Error('The automatic backup could not be stored.');
        const at = nowIso();
        await repo.saveSettings({ last_backup_at: at });
        // Held too, so that clearing an earlier failure below does not start another.
        setSettings((held) => (held ? { ...held, last_backup_at: at } : held));
        recordAutoBackupFailure(user.id, null);
        setAutoBackupFailure(null);
      } catch (error) {
        console.warn('Auto backup failed', error);
        const failure = { date: todayIso(), message: errorMessage(error) };
        recordAutoBackupFailure(user.id, failure);
        setAutoBackupFailure(failure);
      }
    }, AUTO_BACKUP_DELAY_MS);
    return () => window.clearTimeout(timer);
  }, [settings, user.email, user.id, repo, autoBackupFailure]);

  // Recurring invoices that fell due while the program was closed are made
  // once per sign-in, after the settings (and so the counter) are readable.
  const madeDue = useRef(false);
  useEffect(() => {
    if (!settings || madeDue.current) return;
    madeDue.current = true;
    void runDueInvoices(repo, true).then((result) => {
      if (result && result.made.length > 0) setVersion((v) => v + 1);
    });
  }, [settings, repo]);

  const reloadSettings = useCallback(async () => {
    setSettings(await repo.getSettings());
  }, [repo]);
  const bump = useCallback(() => setVersion((v) => v + 1), []);
  const logout = useCallback(() => {
    rememberUser(null);
    onSignedOut();
    navigate('/login');
  }, [onSignedOut]);

  const session = useMemo<AppSession | null>(
    () =>
      settings
        ? { auth, user, repo, settings, reloadSettings, version, bump, autoBackupFailure, logout }
        : null,
    [auth, user, repo, settings, reloadSettings, version, bump, autoBackupFailure, logout],
  );

  if (!session) return <LoadingSpinner fullWindow />;
  return <AppContext.Provider value={session}>{children}</AppContext.Provider>;
}
