import { memo } from 'react';
import { PAYMENT_STATUSES } from '../../core';
import { SearchBox } from './SearchBox';
import { hasDocumentFilters, NO_DOCUMENT_FILTERS, type DocumentFilters } from './documentFilter';
import { DateFilter } from './DateFilter';

export interface DocumentToolbarProps {
  filters: DocumentFilters;
  onChange: (filters: DocumentFilters) => void;
  /** Only the invoice list filters by status. */
  withStatus: boolean;
  currencies: string[];
}

/** Drawn again only when the filters change, not when the rows they asked for arrive. */
export const DocumentToolbar = memo(function DocumentToolbar({
  filters,
  onChange,
  withStatus,
  currencies,
}: DocumentToolbarProps) {
  const set = (patch: Partial<DocumentFilters>) => onChange({ ...filters, ...patch });
  return (
    <div className="toolbar">
      <SearchBox
        value={filters.search}
        placeholder="Search by number or client name…"
        onChange={(search) => set({ search })}
      />
      {withStatus ? (
        <select
          className="select list-select"
          aria-label="Status"
          value={filters.status}
          onChange={(e) => set({ status: e.target.value })}
        >
          <option value="">All statuses</option>
          {[...PAYMENT_STATUSES, 'Draft'].map((status) => (
            <option key={status} value={status}>
              {status}
            </option>
          ))}
        </select>
      ) : null}
      <select
        className="select list-select"
        aria-label="Currency"
        value={filters.currency}
        onChange={(e) => set({ currency: e.target.value })}
      >
        <option value="">All currencies</option>
        {currencies.map((code) => (
          <option key={code} value={code}>
            {code}
          </option>
        ))}
      </select>
      <DateFilter
        caption="From"
        name="From date"
        value={filters.from}
        onChange={(from) => set({ from })}
      />
      <DateFilter caption="To" name="To date" value={filters.to} onChange={(to) => set({ to })} />
      {hasDocumentFilters(filters) ? (
        <button
          type="button"
          className="btn btn-ghost btn-sm"
          onClick={() => onChange(NO_DOCUMENT_FILTERS)}
        >
          Clear
        </button>
      ) : null}
    </div>
  );
});
