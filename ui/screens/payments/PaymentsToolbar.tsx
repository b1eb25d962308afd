import { PAYMENT_METHODS } from '../../core';
import { SearchBox } from '../lists/SearchBox';
import type { PaymentFilters } from './paymentFilter';
import { DateFilter } from '../lists/DateFilter';

export interface PaymentsToolbarProps {
  filters: PaymentFilters;
  onChange: (filters: PaymentFilters) => void;
}

export function PaymentsToolbar({ filters, onChange }: PaymentsToolbarProps) {
  const set = (patch: Partial<PaymentFilters>) => onChange({ ...filters, ...patch });
  return (
    <div className="toolbar">
      <SearchBox
        value={filters.search}
        placeholder="Search invoice, client or reference…"
        onChange={(search) => set({ search })}
      />
      <select
        className="select list-select"
        aria-label="Method"
        value={filters.method}
        onChange={(e) => set({ method: e.target.value })}
      >
        <option value="">All methods</option>
        {PAYMENT_METHODS.map((method) => (
          <option key={method} value={method}>
            {method}
          </option>
        ))}
      </select>
      <DateFilter
        caption="From"
        name="From"
        value={filters.from}
        onChange={(from) => set({ from })}
      />
      <DateFilter caption="To" name="To" value={filters.to} onChange={(to) => set({ to })} />
    </div>
  );
}
