import type { ReactNode } from 'react';
import { Icon } from './Icon';

export interface EmptyStateProps {
  icon: string;
  title: ReactNode;
  text?: ReactNode;
  action?: ReactNode;
}

export function EmptyState({ icon, title, text, action }: EmptyStateProps) {
  return (
    <div className="empty-state">
      <Icon name={icon} size={34} />
      <h2>{title}</h2>
      {text ? <p>{text}</p> : null}
      {action ?? null}
    </div>
  );
}
