import { useState } from 'react';
import type { UserRow } from '../core';
import { CopyButton } from './CopyButton';
import { navigate } from './route';
import { rememberUser } from './storage';

export interface RecoveryKeyCardProps {
  user: UserRow;
  recoveryKey: string;
  onContinue: (user: UserRow) => void;
}

function selectAll(element: HTMLElement): void {
  const selection = window.getSelection();
  if (!selection) return;
  const range = document.createRange();
  range.selectNodeContents(element);
  selection.removeAllRanges();
  selection.addRange(range);
}

// Shown once, right after registration: the key lives only in this card.
export function RecoveryKeyCard({ user, recoveryKey, onContinue }: RecoveryKeyCardProps) {
  const [saved, setSaved] = useState(false);

  function proceed() {
    rememberUser(user.id);
    navigate('/settings');
    onContinue(user);
  }

  return (
    <div className="auth-card">
      <h1>Save your recovery key</h1>
      <p className="muted">
        This key is the only way to reset your password if you forget it. Write it down or save it
        somewhere safe. It will not be shown again.
      </p>
      <div
        className="recovery-key"
        data-testid="recovery-key"
        onClick={(e) => selectAll(e.currentTarget)}
      >
        {recoveryKey}
      </div>
      <CopyButton text={recoveryKey} label="Copy key" />
      <label className="check">
        <input type="checkbox" checked={saved} onChange={(e) => setSaved(e.target.checked)} />I have
        saved my recovery key
      </label>
      <button
        type="button"
        className="btn btn-primary btn-block"
        disabled={!saved}
        onClick={proceed}
      >
        Continue to set up my business
      </button>
    </div>
  );
}
