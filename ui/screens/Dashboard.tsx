import { useEffect, useState } from 'react';
import { todayIso } from '../core';
import type {
  CurrencyPosition,
  DocumentListRow,
  MadeInvoiceRow,
  PaymentRegisterRow,
} from '../core';
import { Icon, LoadingSpinner, navigate, useApp } from '../shell';
import { Layout } from '../shell/Layout';
import { RecentInvoices } from './dashboard/RecentInvoices';
import { RecentPayments } from './dashboard/RecentPayments';
import { RecurringMade } from './dashboard/RecurringMade';
import { RevenueCard } from './dashboard/RevenueCard';
import { StatCards } from './dashboard/StatCards';
import { OverdueInvoices, OVERDUE_SHOWN } from './dashboard/OverdueInvoices';
import {
  chartMonths,
  countsFromPositions,
  currencyChoices,
  figuresFromSums,
  greeting,
  monthsFromSums,
  overdueEntry,
  preferredCurrency,
  type Figures,
  type MonthSum,
  type OverdueEntry,
} from './dashboard/figures';
import './dashboard/dashboard.css';

/** The chart reads only its own months' payments, and at most this many of them. */
const PAYMENT_LIMIT = 5000;
/** The most payments the recent list shows. */
const RECENT_PAYMENTS = 6;
/** The most invoices the recent list shows. */
const RECENT_INVOICES = 6;

interface Loaded {
  /** The currencies of every document, newest first. */
  positions: CurrencyPosition[];
  invoices: DocumentListRow[];
  /** The newest payments, for the recent list. */
  payments: PaymentRegisterRow[];
  made: MadeInvoiceRow[];
}

/**
 * What the cards and overdue list show, with the currency they were summed
 * in: after a switch they keep it until the new sums arrive.
 */
interface CurrencyFigures {
  currency: string;
  figures: Figures;
  overdue: OverdueEntry[];
}

/** The chart's months, summed apart: the dearest sums, drawn when they come. */
interface ChartMonths {
  currency: string;
  months: MonthSum[];
}

export function Dashboard() {
  const { repo, settings, version, user } = useApp();
  const defaultCurrency = settings.default_currency;
  const [data, setData] = useState<Loaded | null>(null);
  const [currency, setCurrency] = useState(defaultCurrency);
  const [shown, setShown] = useState<CurrencyFigures | null>(null);
  const [chart, setChart] = useState<ChartMonths | null>(null);
  const today = todayIso();

  useEffect(() => {
    let alive = true;
    Promise.all([
      repo.currencyPositions(),
      repo.recentInvoiceRows(RECENT_INVOICES),
      repo.listPayments(RECENT_PAYMENTS),
      repo.recentMade(5),
    ]).then(
      ([positions, invoices, payments, made]) => {
        if (!alive) return;
        setData({ positions, invoices, payments, made });
        setCurrency((current) =>
          preferredCurrency(countsFromPositions(positions), defaultCurrency, current),
        );
      },
      // A failed load keeps the spinner: there is nothing sound to show.
      () => undefined,
    );
    return () => {
      alive = false;
    };
  }, [repo, version, defaultCurrency]);

  // SQLite sums the shown currency.
  useEffect(() => {
    let alive = true;
    Promise.all([
      repo.invoiceSums(currency, today),
      repo.overdueRows(currency, today, OVERDUE_SHOWN),
    ]).then(
      ([sums, overdueRows]) => {
        if (!alive) return;
        setShown({
          currency,
          figures: figuresFromSums(sums),
          overdue: overdueRows.map((row) => overdueEntry(row, today)),
        });
      },
      () => undefined,
    );
    return () => {
      alive = false;
    };
  }, [repo, version, currency, today]);

  // Asked for last, so the figures above it come first; its card keeps its
  // height while the months are on their way. The window moves with the date.
  useEffect(() => {
    let alive = true;
    const months = chartMonths(new Date());
    repo.monthSums(currency, months[0].key, months[months.length - 1].key, PAYMENT_LIMIT).then(
      (monthCents) => {
        if (alive) setChart({ currency, months: monthsFromSums(monthCents, new Date()) });
      },
      () => undefined,
    );
    return () => {
      alive = false;
    };
  }, [repo, version, currency, today]);

  const choices = data ? currencyChoices(data.positions, defaultCurrency) : [defaultCurrency];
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
      {data && shown ? (
        <>
          <StatCards figures={shown.figures} currency={shown.currency} />
          <RecurringMade rows={data.made} />
          <OverdueInvoices entries={shown.overdue} count={shown.figures.overdueCount} />
          <RevenueCard chart={chart} currency={chart?.currency ?? shown.currency} />
          <div className="grid-dash dash-lists">
            <RecentInvoices invoices={data.invoices} />
            <RecentPayments payments={data.payments} />
          </div>
        </>
      ) : (
        <LoadingSpinner />
      )}
    </Layout>
  );
}
