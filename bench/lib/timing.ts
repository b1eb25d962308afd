// Side-by-side timing: the two halves of a pair run alternately within each
// round (and swap who goes first every round), so load that comes and goes on
// a shared machine falls on both and their ratio stays meaningful.

export function median(values: readonly number[]): number {
  if (values.length === 0) return Number.NaN;
  const s = [...values].sort((a, b) => a - b);
  const mid = Math.floor(s.length / 2);
  return s.length % 2 ? s[mid] : (s[mid - 1] + s[mid]) / 2;
}

export async function timed<T>(fn: () => Promise<T>): Promise<[number, T]> {
  const start = performance.now();
  const value = await fn();
  return [performance.now() - start, value];
}

/** A side of a pair: runs `reps` times and returns each run's milliseconds. */
export type Side = (reps: number) => Promise<number[]>;

/** Wraps an operation as a side timed here, one call per repetition. */
export function eachCall(fn: () => Promise<unknown>): Side {
  return async (reps) => {
    const times: number[] = [];
    for (let i = 0; i < reps; i++) times.push((await timed(fn))[0]);
    return times;
  };
}

export interface PairResult {
  a: number[];
  b: number[];
}

export async function sideBySide(
  a: Side,
  b: Side,
  rounds: number,
  repsPerRound = 1,
): Promise<PairResult> {
  // One untimed pass each: first-use costs (statement preparation, JIT) are not what is compared.
  await a(1);
  await b(1);
  const result: PairResult = { a: [], b: [] };
  for (let round = 0; round < rounds; round++) {
    if (round % 2 === 0) {
      result.a.push(...(await a(repsPerRound)));
      result.b.push(...(await b(repsPerRound)));
    } else {
      result.b.push(...(await b(repsPerRound)));
      result.a.push(...(await a(repsPerRound)));
    }
  }
  return result;
}

export function formatMs(ms: number): string {
  if (!Number.isFinite(ms)) return '-';
  if (ms >= 100) return `${ms.toFixed(0)} ms`;
  if (ms >= 1) return `${ms.toFixed(2)} ms`;
  return `${(ms * 1000).toFixed(0)} µs`;
}

/** Columns padded to their widest cell; the first column left-aligned, the rest right-aligned. */
export function table(rows: readonly (readonly string[])[]): string {
  const widths = rows[0].map((_, c) => Math.max(...rows.map((r) => (r[c] ?? '').length)));
  return rows
    .map((r) =>
      r.map((cell, c) => (c === 0 ? cell.padEnd(widths[c]) : cell.padStart(widths[c]))).join('  '),
    )
    .join('\n');
}
