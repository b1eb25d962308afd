import { useEffect, useMemo, useState } from 'react';
import { formatMoney } from '../core';
import type { PaymentListRow } from '../core';
import {
  EmptyState,
  Icon,
  LoadingSpinner,
  errorMessage,
  showToast,
  useApp,
  useDebounced,
} from '../shell';
import { Layout } from '../shell/Layout';
import { saveCsv } from './lists/csvExport';
import { PaymentsTable } from './payments/PaymentsTable';
import { PaymentsToolbar } from './payments/PaymentsToolbar';
import {
  filterPayments,
  paymentCsvRows,
  receivedPerCurrency,
  type PaymentFilters,
} from './payments/paymentFilter';
import './lists/lists.css';

/** The register reads (almost) everything; filtering and sums run in memory. */
const PAYMENT_LIMIT = 100000;
/** Drawing more rows than this slows the window without helping anyone read them. */
const DRAWN_ROWS = 500;

const NO_FILTERS: PaymentFilters = { search: '', method: '', from: '', to: '' };

export function Payments() {
  const { repo, version } = useApp();
  const [rows, setRows] = useState<PaymentListRow[] | null>(null);
  const [filters, setFilters] = useState<PaymentFilters>(NO_FILTERS);
  const search = useDebounced(filters.search, 180);

  useEffect(() => {
    let alive = true;
    repo.listPaymentRows(PAYMENT_LIMIT).then(
      (list) => {
        if (alive) setRows(list);
      },
      // A failed load keeps the spinner.
      () => undefined,
    );
    return () => {
      alive = false;
    };
  }, [repo, version]);

  const filtered = useMemo(
    () => (rows ? filterPayments(rows, { ...filters, search }) : []),
    [rows, filters, search],
  );
  const received = useMemo(() => receivedPerCurrency(filtered), [filtered]);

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
                <div className="received-value">{formatMoney(sum.amount, sum.currency)}</div>
              </div>
            ))}
          </div>
          <button
            type="button"
            className="btn"
            disabled={filtered.length === 0}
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
        ) : filtered.length === 0 ? (
          <EmptyState
            icon="wallet"
            title="No payments found"
            text="Record payments from an invoice page."
          />
        ) : (
          <PaymentsTable rows={filtered.slice(0, DRAWN_ROWS)} />
        )}
      </section>
    </Layout>
  );
}
