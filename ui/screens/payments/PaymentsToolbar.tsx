import { PAYMENT_METHODS } from '../../core';
import { SearchBox } from '../lists/SearchBox';
import type { PaymentFilters } from './paymentFilter';

export interface PaymentsToolbarProps {
  filters: PaymentFilters;
  onChange: (filters: PaymentFilters) => void;
}

export function PaymentsToolbar({ filters, onChange }: PaymentsToolbarProps) {
  const set = (patch: Partial<PaymentFilters>) => onChange({ ...filters, ...patch });
  return (
    <div className="toolbar">
      <SearchBox value={filters.search} placeholder="Search invoice, client or reference…" onChange={(search) => set({ search })} />
      <select className="select list-select" aria-label="Method" value={filters.method} onChange={(e) => set({ method: e.target.value })}>
        <option value="">All methods</option>
        {PAYMENT_METHODS.map((method) => (
          <option key={method} value={method}>
            {method}
          </option>
        ))}
      </select>
      <input className="input list-date" type="date" aria-label="From" title="From" value={filters.from} onChange={(e) => set({ from: e.target.value })} />
      <input className="input list-date" type="date" aria-label="To" title="To" value={filters.to} onChange={(e) => set({ to: e.target.value })} />
    </div>
  );
}
