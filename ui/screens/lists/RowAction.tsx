import type { MouseEvent } from 'react';
import { Icon } from '../../shell';

export interface RowActionProps {
  icon: string;
  label: string;
  danger?: boolean;
  onClick: () => void;
}

/** An icon button inside a clickable row: its press must not also open the row. */
export function RowAction({ icon, label, danger, onClick }: RowActionProps) {
  const press = (event: MouseEvent) => {
    event.stopPropagation();
    onClick();
  };
  return (
    <button
      type="button"
      className={danger ? 'btn btn-icon danger row-action-danger' : 'btn btn-icon'}
      title={label}
      aria-label={label}
      onClick={press}
    >
      <Icon name={icon} size={16} />
    </button>
  );
}
