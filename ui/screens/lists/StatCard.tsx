import type { ReactNode } from 'react';

export interface StatCardProps {
  /** An icon or a coloured dot before the label. */
  lead?: ReactNode;
  label: ReactNode;
  value: ReactNode;
  sub?: ReactNode;
  className?: string;
}

/** One figure with its caption; the value uses tabular digits so cards line up. */
export function StatCard({ lead, label, value, sub, className }: StatCardProps) {
  return (
    <div className={className ? `stat-card ${className}` : 'stat-card'}>
      <div className="stat-label">
        {lead}
        <span>{label}</span>
      </div>
      <div className="stat-value">{value}</div>
      {sub !== undefined ? <div className="stat-sub">{sub}</div> : null}
    </div>
  );
}
