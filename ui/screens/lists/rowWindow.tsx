import { useLayoutEffect, useRef, useState, type RefObject } from 'react';
import { flushSync } from 'react-dom';

/** How a table's window is cut; a table whose rows change often (a search) keeps it tight. */
export interface RowWindowShape {
  /** Lists up to this long are drawn whole: the window would save little. */
  whole: number;
  /** Rows drawn beyond the visible ones on each side, so quick scrolling and Tab find rows there. */
  overscan: number;
  /**
   * The drawn rows stay as they are while at least this many rows are drawn
   * beyond the visible ones on each side and no more than twice `overscan`:
   * a redraw then comes every few rows scrolled, and the first rows drawn
   * before any measure usually serve as they are.
   */
  ahead: number;
  /**
   * The lowest height of a row: before the first measure (which comes before
   * the first paint) a window's height of such rows is drawn, and `ahead` more.
   */
  lowestRow: number;
}

const LONG_LISTS: RowWindowShape = { whole: 120, overscan: 15, ahead: 5, lowestRow: 40 };

export interface RowWindow {
  /** Goes on the table's tbody: the window is measured from where it starts. */
  bodyRef: RefObject<HTMLTableSectionElement | null>;
  /** The drawn rows are `start` up to (not with) `end`. */
  start: number;
  end: number;
  /** Heights in pixels standing in for the rows before and after them. */
  before: number;
  after: number;
}

const clamp = (n: number, low: number, high: number) => Math.min(high, Math.max(low, n));

/** What Tab stops at, near enough to find the stop beside the focused one. */
const TAB_STOPS = [
  'a[href]',
  'button:not([disabled])',
  'input:not([disabled]):not([type="hidden"])',
  'select:not([disabled])',
  'textarea:not([disabled])',
  '[tabindex]',
]
  .map((kind) => `${kind}:not([tabindex="-1"])`)
  .join(',');

/**
 * Draws only the rows of a long table near the window's view, so a list of
 * hundreds costs what its screenful costs. The page scrolls, not the table,
 * so the window follows every scroll; a row's height is the drawn rows'
 * average, measured on each move.
 */
export function useRowWindow(count: number, shape: RowWindowShape = LONG_LISTS): RowWindow {
  const { whole, overscan, ahead, lowestRow } = shape;
  const bodyRef = useRef<HTMLTableSectionElement>(null);
  const rowHeight = useRef(48);
  const [range, setRange] = useState<readonly [number, number]>(() => [
    0,
    Math.ceil(window.innerHeight / lowestRow) + ahead,
  ]);
  const windowed = count > whole;

  useLayoutEffect(() => {
    const body = bodyRef.current;
    if (!windowed || !body) return;
    let frame = 0;
    const measure = () => {
      frame = 0;
      const rows = body.querySelectorAll<HTMLElement>(':scope > tr[aria-rowindex]');
      if (rows.length > 0) {
        const span =
          rows[rows.length - 1].getBoundingClientRect().bottom -
          rows[0].getBoundingClientRect().top;
        if (span > 0) rowHeight.current = span / rows.length;
      }
      const top = body.getBoundingClientRect().top;
      const first = Math.floor(-top / rowHeight.current);
      const last = Math.ceil((window.innerHeight - top) / rowHeight.current);
      const start = clamp(first - overscan, 0, count);
      const end = clamp(last + overscan, start, count);
      setRange((r) => {
        const covered =
          r[0] <= clamp(first - ahead, 0, count) && r[1] >= clamp(last + ahead, 0, count);
        const lean = r[0] >= start - overscan && r[1] <= end + overscan;
        return covered && lean ? r : [start, end];
      });
    };
    const schedule = () => {
      if (!frame) frame = requestAnimationFrame(measure);
    };
    // A focus moved into a row (Tab) has scrolled it into view already: the
    // rows beyond it are drawn before the next key, not a frame later.
    const focused = () => {
      cancelAnimationFrame(frame);
      measure();
    };
    // Tab from just before the table goes to its first drawn row, Shift+Tab
    // from just after it (say "Show more") to its last: the rows not drawn
    // between would be skipped. They are drawn before the browser moves the focus.
    const entering = (event: KeyboardEvent) => {
      if (event.key !== 'Tab' || event.altKey || event.ctrlKey || event.metaKey) return;
      const from = document.activeElement;
      if (!(from instanceof HTMLElement) || body.contains(from)) return;
      const stops = [...document.querySelectorAll<HTMLElement>(TAB_STOPS)];
      const at = stops.indexOf(from);
      const next = at < 0 ? undefined : stops[at + (event.shiftKey ? -1 : 1)];
      if (!next || !body.contains(next)) return;
      flushSync(() => setRange((r) => (event.shiftKey ? [r[0], count] : [0, r[1]])));
    };
    measure();
    // Capturing sees the scrolling of any element, the page's included.
    window.addEventListener('scroll', schedule, { capture: true, passive: true });
    window.addEventListener('resize', schedule);
    body.addEventListener('focusin', focused);
    document.addEventListener('keydown', entering, true);
    return () => {
      cancelAnimationFrame(frame);
      window.removeEventListener('scroll', schedule, { capture: true });
      window.removeEventListener('resize', schedule);
      body.removeEventListener('focusin', focused);
      document.removeEventListener('keydown', entering, true);
    };
  }, [count, windowed, overscan, ahead]);

  if (!windowed) return { bodyRef, start: 0, end: count, before: 0, after: 0 };
  const start = Math.min(range[0], count);
  const end = clamp(range[1], start, count);
  return {
    bodyRef,
    start,
    end,
    before: start * rowHeight.current,
    after: (count - end) * rowHeight.current,
  };
}

/** Stands in for rows that are not drawn; hidden from screen readers, which read the rows' indexes. */
export function SpacerRow({ height, columns }: { height: number; columns: number }) {
  if (height <= 0) return null;
  return (
    <tr aria-hidden="true" className="row-spacer" style={{ height }}>
      <td colSpan={columns} />
    </tr>
  );
}
