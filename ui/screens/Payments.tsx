import { useMemo, useState } from 'react';
import { formatMoney } from '../core';
import type { ReceivedCents } from '../core';
import {
  EmptyState,
  Icon,
  LoadingSpinner,
  errorMessage,
  showToast,
  useApp,
  useDebounced,
  useLoad,
} from '../shell';
import { Layout } from '../shell/Layout';
import { saveCsv } from './lists/csvExport';
import { PaymentsTable } from './payments/PaymentsTable';
import { PaymentsToolbar } from './payments/PaymentsToolbar';
import { filterPayments, paymentCsvRows, type PaymentFilters } from './payments/paymentFilter';
import './lists/lists.css';

/** The register lists, filters and sums the newest this many payments. */
const PAYMENT_LIMIT = 100000;
/** Drawing more rows than this slows the window without helping anyone read them. */
const DRAWN_ROWS = 500;
const NO_SUMS: ReceivedCents[] = [];

const NO_FILTERS: PaymentFilters = { search: '', method: '', from: '', to: '' };

export function Payments() {
  const { repo, version } = useApp();
  const [filters, setFilters] = useState<PaymentFilters>(NO_FILTERS);
  const search = useDebounced(filters.search, 180);
  const { method, from, to } = filters;

  // SQLite filters and sums; only the drawn rows come back. The rows are asked
  // for first and drawn as soon as they come; the sums follow them.
  // A failed load keeps the spinner.
  const query = useMemo(() => ({ search, method, from, to }), [search, method, from, to]);
  const rows = useLoad(
    () => repo.paymentRows(query, PAYMENT_LIMIT, DRAWN_ROWS),
    [repo, version, query],
  );
  const received =
    useLoad(() => repo.paymentSums(query, PAYMENT_LIMIT), [repo, version, query]) ?? NO_SUMS;

  // The register's rows leave the notes out; the export reads the whole rows when asked.
  async function exportCsv() {
    try {
      const full = await repo.listPayments(PAYMENT_LIMIT);
      saveCsv('payments', paymentCsvRows(filterPayments(full, { ...filters, search })));
    } catch (error) {
      showToast(errorMessage(error), 'error');
    }
  }

  return (
    <Layout path="/payments" title="Payments">
      <div className="page-head">
        <div>
          <h1>Payments</h1>
          <p>All payments received across your invoices.</p>
        </div>
        <div className="page-head-actions">
          <div className="received-cards">
            {received.map((sum) => (
              <div key={sum.currency} className="received-card" data-testid="received-card">
                <div className="received-label">Received ({sum.currency})</div>
                <div className="received-value">{formatMoney(sum.cents / 100, sum.currency)}</div>
              </div>
            ))}
          </div>
          <button
            type="button"
            className="btn"
            disabled={!rows || rows.length === 0}
            onClick={() => void exportCsv()}
          >
            <Icon name="download" />
            Export CSV
          </button>
        </div>
      </div>
      <section className="card list-card" aria-label="Payments">
        <PaymentsToolbar filters={filters} onChange={setFilters} />
        {rows === null ? (
          <LoadingSpinner />
        ) : rows.length === 0 ? (
          <EmptyState
            icon="wallet"
            title="No payments found"
            text="Record payments from an invoice page."
          />
        ) : (
          <PaymentsTable rows={rows} />
        )}
      </section>
    </Layout>
  );
}
