import { useRef, useState, type ChangeEvent } from 'react';
import { backupChunks, checkBackup, formatDate, readBackup, todayIso } from '../../core';
import type { CheckedBackup } from '../../core';
import { getPlatform } from '../../platform';
import { ConfirmDialog, Icon, errorMessage, showToast, useApp } from '../../shell';

export const NOT_A_BACKUP = 'This file is not a valid backup.';

// A parsed and checked file waiting for the user's go-ahead.
interface Pending {
  data: unknown;
  held: CheckedBackup;
}

function count(n: number, one: string, many: string): string {
  return `${n} ${n === 1 ? one : many}`;
}

/** What the file holds, said before the user agrees to replace their data with it. */
function backupSummary(held: CheckedBackup): string {
  const when = /^\d{4}-\d\d-\d\d/.test(held.exported_at)
    ? `saved on ${formatDate(held.exported_at.slice(0, 10))}`
    : 'with no date';
  return (
    `This backup, ${when}, holds ${count(held.clients, 'client', 'clients')}, ` +
    `${count(held.invoices, 'document', 'documents')} and ${count(held.payments, 'payment', 'payments')}.`
  );
}

export function BackupTab() {
  const { repo, settings, reloadSettings, bump, autoBackupFailure } = useApp();
  const chooser = useRef<HTMLInputElement>(null);
  const [pending, setPending] = useState<Pending | null>(null);
  // Share of the restore's statements sent so far; null when none is running.
  const [restoring, setRestoring] = useState<number | null>(null);

  const lastBackup = settings.last_backup_at
    ? formatDate(settings.last_backup_at.slice(0, 10))
    : 'not yet';

  async function saveBackup() {
    try {
      const data = await repo.exportData();
      const text = await backupChunks(data, true);
      const path = await getPlatform().saveFile(`invoice-backup-${todayIso()}.json`, text, {
        name: 'Backup',
        extensions: ['json'],
      });
      if (path) showToast('Backup saved');
    } catch (e) {
      // Not silent: a backup the user believes saved but is not would be found missing too late.
      showToast(errorMessage(e), 'error');
    }
  }

  async function picked(event: ChangeEvent<HTMLInputElement>) {
    const file = event.target.files?.[0];
    event.target.value = '';
    if (!file) return;
    let data: unknown;
    try {
      data = await readBackup(file);
    } catch {
      showToast(NOT_A_BACKUP, 'error');
      return;
    }
    // Checked before the confirmation, so nobody agrees to replace their data with a file that is then refused.
    try {
      setPending({ data, held: checkBackup(data) });
    } catch (e) {
      showToast(errorMessage(e), 'error');
    }
  }

  async function restore(data: unknown) {
    // The dialog closes whether or not the restore went through, so nothing is rethrown.
    setRestoring(0);
    try {
      const onProgress = (sent: number, total: number) =>
        setRestoring(total > 0 ? sent / total : 1);
      const counts = await repo.importData(data, { onProgress });
      await reloadSettings();
      bump();
      showToast(
        `Restored ${counts.invoices} invoices, ${counts.clients} clients, ${counts.payments} payments`,
      );
    } catch (e) {
      showToast(errorMessage(e), 'error');
    } finally {
      setRestoring(null);
    }
  }

  return (
    <section className="card settings-card" aria-label="Backup">
      <div className="card-head">
        <h2>Backup</h2>
      </div>
      <div className="card-body stack">
        <p className="muted">
          A backup is saved automatically once a day in the app's data folder. Last automatic
          backup: <strong className="backup-when">{lastBackup}</strong>. Save a copy to a USB drive
          or cloud folder from time to time.
        </p>
        <div className="row backup-buttons">
          <button type="button" className="btn btn-primary" onClick={saveBackup}>
            <Icon name="download" />
            Save backup file
          </button>
          <button
            type="button"
            className="btn"
            disabled={restoring !== null}
            onClick={() => chooser.current?.click()}
          >
            <Icon name="upload" />
            Restore from backup
          </button>
          <input
            ref={chooser}
            type="file"
            accept=".json,application/json"
            hidden
            aria-label="Backup file"
            onChange={picked}
          />
        </div>
        {restoring !== null ? (
          <div className="backup-progress" role="status">
            <progress max={1} value={restoring} aria-label="Restore progress" />
            <span>Restoring… {Math.floor(restoring * 100)}%</span>
          </div>
        ) : null}
        {autoBackupFailure ? (
          <div className="form-error backup-failure" role="alert">
            The automatic backup of {formatDate(autoBackupFailure.date)} could not be written:{' '}
            {autoBackupFailure.message} It will be tried again tomorrow; save a backup file to keep
            a copy now.
          </div>
        ) : null}
      </div>
      {pending ? (
        <ConfirmDialog
          title="Restore this backup?"
          message={
            <>
              <strong className="backup-summary">{backupSummary(pending.held)}</strong> All clients,
              invoices and payments in this account will be replaced with the data from the backup
              file. Save a backup of the current data first if you might need it.
            </>
          }
          confirmLabel="Replace my data"
          // Closes at once: a large restore shows its progress on the tab instead.
          onConfirm={() => {
            void restore(pending.data);
          }}
          onClose={() => setPending(null)}
        />
      ) : null}
    </section>
  );
}
