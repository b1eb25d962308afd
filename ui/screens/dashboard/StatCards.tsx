import { formatMoney } from '../../core';
import { Icon } from '../../shell';
import type { Figures } from './figures';
import { StatCard } from '../lists/StatCard';
import { StatDot } from './StatDot';

export interface StatCardsProps {
  figures: Figures;
  currency: string;
}

export function StatCards({ figures, currency }: StatCardsProps) {
  const money = (v: number) => formatMoney(v, currency);
  return (
    <div className="stats-row dash-stats">
      <StatCard
        lead={<Icon name="invoice" size={15} />}
        label="Total invoices"
        value={figures.count}
        sub="Excluding drafts"
      />
      <StatCard
        lead={<Icon name="trending" size={15} />}
        label="Total invoiced"
        value={money(figures.total)}
        sub="All time"
      />
      <StatCard
        lead={<StatDot tone="green" />}
        label="Paid"
        value={money(figures.paid)}
        sub={`${figures.collected}% collected`}
      />
      <StatCard
        lead={<StatDot tone="amber" />}
        label="Pending"
        value={money(figures.pending)}
        sub="Not yet due"
      />
      <StatCard
        lead={<StatDot tone="red" />}
        label="Overdue"
        value={money(figures.overdue)}
        sub={`${figures.overdueCount}${figures.overdueCount === 1 ? ' invoice' : ' invoices'}`}
      />
    </div>
  );
}
