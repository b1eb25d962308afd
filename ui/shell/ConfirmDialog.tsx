import { useState, type ReactNode } from 'react';
import { DialogButtons } from './DialogButtons';
import { Modal } from './Modal';

export interface ConfirmDialogProps {
  title: ReactNode;
  message: ReactNode;
  confirmLabel?: string;
  /**
   * The action. A rejection keeps the dialog open with its button usable again;
   * the screens that need to say more (a restore) catch their own failures.
   */
  onConfirm: () => unknown | Promise<unknown>;
  onClose: () => void;
}

export function ConfirmDialog({
  title,
  message,
  confirmLabel = 'Delete',
  onConfirm,
  onClose,
}: ConfirmDialogProps) {
  const [busy, setBusy] = useState(false);

  async function confirm() {
    setBusy(true);
    try {
      await onConfirm();
    } catch {
      setBusy(false);
      return;
    }
    setBusy(false);
    onClose();
  }

  return (
    <Modal
      title={title}
      onClose={onClose}
      width={420}
      footer={
        <DialogButtons onCancel={onClose} focus="cancel">
          <button type="button" className="btn btn-danger" disabled={busy} onClick={confirm}>
            {busy ? 'Working…' : confirmLabel}
          </button>
        </DialogButtons>
      }
    >
      <p className="muted">{message}</p>
    </Modal>
  );
}
