import { Icon } from '../../shell';

export interface NewButtonProps {
  label: string;
  onClick: () => void;
}

export function NewButton({ label, onClick }: NewButtonProps) {
  return (
    <button type="button" className="btn btn-primary" onClick={onClick}>
      <Icon name="plus" />
      {label}
    </button>
  );
}
