import { formatMoney } from '../../core';
import type { CurrencyAmount } from './clientFigures';

export interface ClientStatCardProps {
  label: string;
  /** Colour of the dot before the label; none for no dot. */
  dot?: 'green' | 'amber';
  lines: CurrencyAmount[];
}

/** A stat card whose value is one line per currency, or a dash when there is nothing to sum. */
export function ClientStatCard({ label, dot, lines }: ClientStatCardProps) {
  return (
    <div className="stat-card" role="group" aria-label={label}>
      <div className="stat-label">
        {dot ? <span className={`stat-dot stat-dot-${dot}`} aria-hidden="true" /> : null}
        {label}
      </div>
      {lines.length === 0 ? (
        <div className="stat-value">—</div>
      ) : (
        lines.map((line) => (
          <div key={line.currency} className="stat-value client-stat-line">
            {formatMoney(line.amount, line.currency)}
          </div>
        ))
      )}
    </div>
  );
}
