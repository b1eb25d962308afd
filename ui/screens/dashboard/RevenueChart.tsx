import { useState } from 'react';
import { formatMoney } from '../../core';
import { chartTop, compactNumber, type MonthSum } from './figures';

const WIDTH = 720;
const HEIGHT = 240;
const LEFT = 56;
const BASELINE = 214;
const PLOT_HEIGHT = 202;
const BAND = 54.5;
const BAR = Math.min(14, BAND / 3);

export interface RevenueChartProps {
  months: MonthSum[];
  currency: string;
}

/**
 * Bars of invoiced and received sums per month. The drawing is 720 by 240
 * units, stretched to the card's width at 240 px, so one unit of height is
 * one pixel and label positions can be taken straight from the plot.
 */
export function RevenueChart({ months, currency }: RevenueChartProps) {
  const [hover, setHover] = useState<number | null>(null);
  const peak = Math.max(0, ...months.flatMap((m) => [m.invoiced, m.received]));
  const top = chartTop(peak);
  const y = (v: number) => BASELINE - (v / top) * PLOT_HEIGHT;
  const grid = [0, 0.25, 0.5, 0.75, 1].map((share) => share * top);
  const shown = hover === null ? null : months[hover];

  return (
    <div className="revenue-chart" onMouseLeave={() => setHover(null)}>
      <svg
        viewBox={`0 0 ${WIDTH} ${HEIGHT}`}
        width="100%"
        height={HEIGHT}
        preserveAspectRatio="none"
        role="img"
        aria-label="Monthly revenue"
      >
        {/* Whole-height bands under everything, month labels included, so a month without bars still shows its figures. */}
        {months.map((month, j) => (
          <rect
            key={month.key}
            x={LEFT + BAND * j}
            y={0}
            width={BAND}
            height={HEIGHT}
            className={hover === j ? 'chart-band chart-band-lit' : 'chart-band'}
            onMouseEnter={() => setHover(j)}
          />
        ))}
        {grid.map((value) => (
          <line
            key={value}
            x1={LEFT}
            x2={WIDTH - 10}
            y1={y(value)}
            y2={y(value)}
            className="chart-grid-line"
            vectorEffect="non-scaling-stroke"
          />
        ))}
        {months.map((month, j) => {
          const u = LEFT + BAND * j + BAND / 2;
          return (
            <g key={month.key} onMouseEnter={() => setHover(j)}>
              {month.invoiced > 0 ? (
                <path
                  d={barPath(u - 1 - BAR, y(month.invoiced), BAR)}
                  className="chart-bar chart-bar-invoiced"
                />
              ) : null}
              {month.received > 0 ? (
                <path
                  d={barPath(u + 1, y(month.received), BAR)}
                  className="chart-bar chart-bar-received"
                />
              ) : null}
            </g>
          );
        })}
      </svg>
      {/* Labels sit outside the stretched drawing so that wide cards do not widen the letters. */}
      {grid.map((value) => (
        <span
          key={value}
          className="chart-label chart-label-grid"
          data-testid="chart-grid-label"
          style={{ right: `${100 - (48 / WIDTH) * 100}%`, top: y(value) + 4 }}
        >
          {compactNumber(value)}
        </span>
      ))}
      {months.map((month, j) => (
        <span
          key={month.key}
          className="chart-label chart-label-month"
          style={{ left: `${((LEFT + BAND * j + BAND / 2) / WIDTH) * 100}%`, top: 232 }}
        >
          {month.label}
        </span>
      ))}
      {shown ? (
        <div className="chart-card" role="status">
          <strong>{shown.label}</strong>
          <div>Invoiced: {formatMoney(shown.invoiced, currency)}</div>
          <div>Received: {formatMoney(shown.received, currency)}</div>
        </div>
      ) : null}
    </div>
  );
}

/** A bar rising from the baseline with its top corners rounded by 3 units. */
function barPath(x: number, top: number, width: number): string {
  const r = Math.min(3, width / 2, (BASELINE - top) / 2);
  return [
    `M${x} ${BASELINE}`,
    `V${top + r}`,
    `Q${x} ${top} ${x + r} ${top}`,
    `H${x + width - r}`,
    `Q${x + width} ${top} ${x + width} ${top + r}`,
    `V${BASELINE}`,
    'Z',
  ].join(' ');
}
