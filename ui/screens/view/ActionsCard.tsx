import { Icon } from '../../shell';

export interface ActionsCardProps {
  typeWord: string;
  /** Credit notes are issued from their invoice, never copied. */
  canDuplicate?: boolean;
  busy: boolean;
  onDuplicate: () => void;
  onDelete: () => void;
  /** Offered for invoices only. */
  onMakeRecurring?: () => void;
}

export function ActionsCard({
  typeWord,
  canDuplicate = true,
  busy,
  onDuplicate,
  onDelete,
  onMakeRecurring,
}: ActionsCardProps) {
  return (
    <section className="card iv-card" aria-label="Actions">
      <div className="iv-row">
        {canDuplicate && (
          <button type="button" className="btn" disabled={busy} onClick={onDuplicate}>
            <Icon name="copy" size={16} />
            Duplicate
          </button>
        )}
        {onMakeRecurring && (
          <button type="button" className="btn" onClick={onMakeRecurring}>
            <Icon name="repeat" size={16} />
            Make recurring
          </button>
        )}
        <button type="button" className="btn btn-danger" onClick={onDelete}>
          <Icon name="trash" size={16} />
          Delete {typeWord}
        </button>
      </div>
    </section>
  );
}
