import { CopyButton, Modal } from '../../shell';

export interface NewKeyDialogProps {
  recoveryKey: string;
  /** Forgets the key: it is never shown again. */
  onClose: () => void;
}

function selectWhole(element: HTMLElement): void {
  const selection = window.getSelection();
  if (!selection) return;
  const range = document.createRange();
  range.selectNodeContents(element);
  selection.removeAllRanges();
  selection.addRange(range);
}

export function NewKeyDialog({ recoveryKey, onClose }: NewKeyDialogProps) {
  return (
    <Modal
      title="Your new recovery key"
      onClose={onClose}
      footer={
        <button type="button" className="btn btn-primary" onClick={onClose}>
          I have saved it
        </button>
      }
    >
      <div className="stack">
        <p className="muted">Save this key somewhere safe. It won't be shown again.</p>
        <div
          className="recovery-key"
          data-testid="new-recovery-key"
          onClick={(e) => selectWhole(e.currentTarget)}
        >
          {recoveryKey}
        </div>
        <CopyButton text={recoveryKey} label="Copy" />
      </div>
    </Modal>
  );
}
