import type { MonthSum } from './figures';
import { RevenueChart } from './RevenueChart';

export interface RevenueCardProps {
  months: MonthSum[];
  currency: string;
}

export function RevenueCard({ months, currency }: RevenueCardProps) {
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
        <RevenueChart months={months} currency={currency} />
      </div>
    </section>
  );
}
