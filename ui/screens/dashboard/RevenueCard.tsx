import type { MonthSum } from './figures';
import { RevenueChart } from './RevenueChart';

export interface RevenueCardProps {
  /** Null while the months are being summed: the chart's place stays empty at its height. */
  chart: { months: MonthSum[] } | null;
  currency: string;
}

export function RevenueCard({ chart, currency }: RevenueCardProps) {
  return (
    <section className="card dash-chart-card" aria-label="Revenue">
      <div className="card-head">
        <div className="dash-chart-title">
          <h2>Monthly revenue</h2>
          <span className="faint small">Last 12 months · {currency}</span>
        </div>
        <div className="chart-legend small">
          <span>
            <span className="legend-dot legend-invoiced" aria-hidden="true" />
            Invoiced
          </span>
          <span>
            <span className="legend-dot legend-received" aria-hidden="true" />
            Received
          </span>
        </div>
      </div>
      <div className="dash-chart-body">
        {chart ? (
          <RevenueChart months={chart.months} currency={currency} />
        ) : (
          <div className="revenue-chart" aria-busy="true" />
        )}
      </div>
    </section>
  );
}
