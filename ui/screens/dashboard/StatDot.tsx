export interface StatDotProps {
  tone: 'green' | 'amber' | 'red';
}

/** The 8 px coloured dot that leads a money figure's label. */
export function StatDot({ tone }: StatDotProps) {
  return <span className={`stat-dot stat-dot-${tone}`} aria-hidden="true" />;
}
