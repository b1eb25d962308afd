// A process's memory as the kernel counts it, for the benchmarks that weigh a
// restore's peak against the file it read.
import { readFile, writeFile } from 'node:fs/promises';

/** A memory figure of a process from /proc/<pid>/status, in bytes (NaN when it has gone). */
export async function statusBytes(pid: number, field: 'VmHWM' | 'VmRSS'): Promise<number> {
  const status = await readFile(`/proc/${pid}/status`, 'utf8').catch(() => '');
  const kb = new RegExp(`${field}:\\s+(\\d+) kB`).exec(status);
  return kb ? Number(kb[1]) * 1024 : Number.NaN;
}

/**
 * Sets the process's high-water mark (VmHWM) back to its present resident
 * size, so that the mark read later is the peak of what came after and not
 * of the sign-in or the account's first screens. False where the kernel
 * refuses it (the mark then counts from the process's start).
 */
export async function resetPeak(pid: number): Promise<boolean> {
  return writeFile(`/proc/${pid}/clear_refs`, '5').then(
    () => true,
    () => false,
  );
}

export const mb = (bytes: number) => (bytes / 1024 / 1024).toFixed(1);

/** "<peak> MB, <rise> MB over <before> MB before = <rise / size> x the file". */
export function rise(peak: number, before: number, size: number): string {
  return (
    `peak ${mb(peak)} MB, ${mb(peak - before)} MB over ${mb(before)} MB before = ` +
    `${((peak - before) / size).toFixed(2)} x the file (peak alone ${(peak / size).toFixed(2)} x)`
  );
}
