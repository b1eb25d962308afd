import type { MouseEvent, ReactElement } from 'react';
import { Icon } from '../../shell';

/**
 * One element per icon, shared by every row: React passes over an element it
 * has drawn before, so a row that takes another document's texts does not
 * compare its buttons' pictures again.
 */
const ICONS = new Map<string, ReactElement>();

function rowIcon(name: string): ReactElement {
  let icon = ICONS.get(name);
  if (!icon) {
    icon = <Icon name={name} size={16} />;
    ICONS.set(name, icon);
  }
  return icon;
}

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
      {rowIcon(icon)}
    </button>
  );
}
