import { useState, type FormEvent } from 'react';
import type { SettingsRow } from '../../core';
import { errorMessage, showToast, useApp } from '../../shell';

export interface SettingsForm {
  form: SettingsRow;
  set: <K extends keyof SettingsRow>(key: K, value: SettingsRow[K]) => void;
  error: string;
  busy: boolean;
  submit: (event?: FormEvent) => Promise<void>;
}

/**
 * One tab's working copy of the whole settings record, taken when the tab
 * opens. The whole copy is saved, so fields of the other tab go back as they
 * were at that moment; a tab is remounted on every switch, so that moment is
 * after any save made on the other tab.
 */
export function useSettingsForm(): SettingsForm {
  const { repo, settings, reloadSettings } = useApp();
  const [form, setForm] = useState<SettingsRow>(() => ({ ...settings }));
  const [error, setError] = useState('');
  const [busy, setBusy] = useState(false);

  function set<K extends keyof SettingsRow>(key: K, value: SettingsRow[K]) {
    setForm((f) => ({ ...f, [key]: value }));
  }

  async function submit(event?: FormEvent) {
    event?.preventDefault();
    if (busy) return;
    setError('');
    setBusy(true);
    try {
      await repo.saveSettings(form);
      await reloadSettings();
      showToast('Settings saved');
    } catch (e) {
      setError(errorMessage(e));
    } finally {
      setBusy(false);
    }
  }

  return { form, set, error, busy, submit };
}
