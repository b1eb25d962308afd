import { useEffect, useMemo, useState } from 'react';
import { todayIso } from '../core';
import type { DocumentListRow, MadeInvoiceRow, PaymentRegisterRow } from '../core';
import { Icon, LoadingSpinner, navigate, useApp } from '../shell';
import { Layout } from '../shell/Layout';
import { RecentInvoices } from './dashboard/RecentInvoices';
import { RecentPayments } from './dashboard/RecentPayments';
import { RecurringMade } from './dashboard/RecurringMade';
import { RevenueCard } from './dashboard/RevenueCard';
import { StatCards } from './dashboard/StatCards';
import { OverdueInvoices } from './dashboard/OverdueInvoices';
import {
  chartStart,
  computeFigures,
  currencyChoices,
  greeting,
  monthlySeries,
  overdueInvoices,
  preferredCurrency,
} from './dashboard/figures';
import './dashboard/dashboard.css';

/** The chart reads only its own months' payments, and at most this many of them. */
const PAYMENT_LIMIT = 5000;
/** The most payments the recent list shows. */
const RECENT_PAYMENTS = 6;

interface Loaded {
  rows: DocumentListRow[];
  /** The newest payments, for the recent list. */
  payments: PaymentRegisterRow[];
  /** The payments dated inside the chart's months (or later). */
  charted: PaymentRegisterRow[];
  made: MadeInvoiceRow[];
}

export function Dashboard() {
  const { repo, settings, version, user } = useApp();
  const defaultCurrency = settings.default_currency;
  const [data, setData] = useState<Loaded | null>(null);
  const [currency, setCurrency] = useState(defaultCurrency);

  useEffect(() => {
    let alive = true;
    Promise.all([
      repo.listDocumentRows(),
      repo.listPayments(RECENT_PAYMENTS),
      repo.listPayments(PAYMENT_LIMIT, chartStart(new Date())),
      repo.recentMade(5),
    ]).then(
      ([rows, payments, charted, made]) => {
        if (!alive) return;
        setData({ rows, payments, charted, made });
        setCurrency((current) => preferredCurrency(rows, defaultCurrency, current));
      },
      // A failed load keeps the spinner: there is nothing sound to show.
      () => undefined,
    );
    return () => {
      alive = false;
    };
  }, [repo, version, defaultCurrency]);

  const today = todayIso();
  const figures = useMemo(
    () => (data ? computeFigures(data.rows, currency, today) : null),
    [data, currency, today],
  );
  const months = useMemo(
    () => (data ? monthlySeries(data.rows, data.charted, currency, new Date()) : []),
    // The month window moves with the calendar date.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [data, currency, today],
  );
  const overdue = useMemo(
    () => (data ? overdueInvoices(data.rows, currency, today) : []),
    [data, currency, today],
  );
  const choices = data ? currencyChoices(data.rows, defaultCurrency) : [defaultCurrency];
  const firstName = user.name.split(' ')[0];

  return (
    <Layout
      path="/"
      title="Dashboard"
      actions={
        <button type="button" className="btn btn-primary" onClick={() => navigate('/invoices/new')}>
          <Icon name="plus" />
          Create invoice
        </button>
      }
    >
      <div className="page-head">
        <div>
          <h1>
            {greeting(new Date().getHours())}
            {firstName}
          </h1>
          <p>Here is how your business is doing.</p>
        </div>
        {choices.length > 1 ? (
          <div className="page-head-actions">
            <select
              className="select dash-currency"
              aria-label="Currency"
              value={currency}
              onChange={(e) => setCurrency(e.target.value)}
            >
              {choices.map((code) => (
                <option key={code} value={code}>
                  {code}
                </option>
              ))}
            </select>
          </div>
        ) : null}
      </div>
      {data && figures ? (
        <>
          <StatCards figures={figures} currency={currency} />
          <RecurringMade rows={data.made} />
          <OverdueInvoices entries={overdue} />
          <RevenueCard months={months} currency={currency} />
          <div className="grid-dash dash-lists">
            <RecentInvoices invoices={data.rows.filter((row) => row.doc_type === 'invoice')} />
            <RecentPayments payments={data.payments} />
          </div>
        </>
      ) : (
        <LoadingSpinner />
      )}
    </Layout>
  );
}
