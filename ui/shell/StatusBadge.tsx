const KIND_BY_STATUS: Record<string, string> = {
  Paid: 'paid',
  'Partially Paid': 'partial',
  Unpaid: 'unpaid',
  Overdue: 'overdue',
  Draft: 'draft',
  Quotation: 'quote',
  Converted: 'paid',
  Active: 'paid',
  Paused: 'draft',
  Ended: 'quote',
  Credited: 'credited',
  'Credit note': 'credited',
};

/** The badge kind (and so the colours) for a status word; unknown words look unpaid. */
export function badgeKind(status: string): string {
  return KIND_BY_STATUS[status] ?? 'unpaid';
}

export interface StatusBadgeProps {
  status: string;
}

export function StatusBadge({ status }: StatusBadgeProps) {
  return <span className={`badge badge-${badgeKind(status)}`}>{status}</span>;
}
