// A small seeded generator: the same seed always yields the same account, so
// figures from two runs (or two machines) describe the same data.

export class SeededRandom {
  private state: number;

  constructor(seed: number) {
    // Any integer seed, zero included, gives a usable state.
    this.state = (seed ^ 0x9e3779b9) >>> 0;
  }

  /** Uniform in [0, 1) (mulberry32). */
  next(): number {
    this.state = (this.state + 0x6d2b79f5) >>> 0;
    let t = this.state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  }

  /** Whole number in [min, max], both included. */
  int(min: number, max: number): number {
    return min + Math.floor(this.next() * (max - min + 1));
  }

  chance(p: number): boolean {
    return this.next() < p;
  }

  pick<T>(list: readonly T[]): T {
    return list[Math.floor(this.next() * list.length)];
  }

  /** One of the entries, each as likely as its weight. */
  weighted<T>(entries: readonly (readonly [T, number])[]): T {
    const total = entries.reduce((sum, [, w]) => sum + w, 0);
    let at = this.next() * total;
    for (const [value, weight] of entries) {
      at -= weight;
      if (at < 0) return value;
    }
    return entries[entries.length - 1][0];
  }

  /** Version-4 UUID text drawn from this generator (ids must repeat with the seed). */
  uuid(): string {
    const hex: string[] = [];
    for (let i = 0; i < 32; i++) hex.push(Math.floor(this.next() * 16).toString(16));
    hex[12] = '4';
    hex[16] = ((parseInt(hex[16], 16) & 0x3) | 0x8).toString(16);
    const s = hex.join('');
    return `${s.slice(0, 8)}-${s.slice(8, 12)}-${s.slice(12, 16)}-${s.slice(16, 20)}-${s.slice(20)}`;
  }
}

/**
 * Whole counts, each within [min, max], that add up to exactly `total`:
 * drawn freely first, then nudged one at a time at random places.
 */
export function countsSummingTo(
  rng: SeededRandom,
  n: number,
  total: number,
  min: number,
  max: number,
  draw: () => number,
): number[] {
  if (n * min > total || n * max < total) {
    throw new Error(`cannot split ${total} into ${n} counts of ${min}..${max}`);
  }
  const counts = Array.from({ length: n }, () => Math.min(max, Math.max(min, draw())));
  let sum = counts.reduce((a, b) => a + b, 0);
  while (sum !== total) {
    const i = rng.int(0, n - 1);
    if (sum < total && counts[i] < max) {
      counts[i]++;
      sum++;
    } else if (sum > total && counts[i] > min) {
      counts[i]--;
      sum--;
    }
  }
  return counts;
}
