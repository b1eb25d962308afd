import type { BatchOptions } from './types';

/**
 * A batch larger than this goes to the database in parts inside one held
 * transaction. Well under the server's 64 MiB body cap even when every
 * character takes three bytes, and small enough that neither side holds
 * more than a few megabytes of it at a time: each part is built, copied into
 * the request and read by the other side, and with parts of 4 MiB the page's
 * renderer peaked at 2.45 times a 200 MB backup through its restore, 2.29
 * with parts of 1 MiB.
 */
export const PART_CHARS = 1024 * 1024;

/** Items in order, grouped so each group's sizes sum to at most `limit` (a larger item goes alone). */
export async function* groupsWithin<T>(
  items: Iterable<T> | AsyncIterable<T>,
  limit: number,
  size: (item: T) => number,
): AsyncGenerator<T[]> {
  let group: T[] = [];
  let total = 0;
  for await (const item of items) {
    const itemSize = size(item);
    if (group.length > 0 && total + itemSize > limit) {
      yield group;
      group = [];
      total = 0;
    }
    group.push(item);
    total += itemSize;
  }
  yield group;
}

/** How one side opens, feeds and ends a transaction it holds for the page. */
export interface HeldChannel<P> {
  begin(): Promise<string>;
  part(transaction: string, part: P): Promise<void>;
  commit(transaction: string): Promise<void>;
  rollback(transaction: string): Promise<void>;
}

/** A turn of the event loop, in which a request just started is written out. */
function handedOver(): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, 0));
}

/**
 * Sends a batch given as parts: one part goes as an ordinary batch (`one`);
 * more go inside one held transaction, all taking effect or none. The other
 * side undoes that transaction on its own if the rest never comes; a failure
 * here undoes it at once so the database is free again.
 */
export async function sendBatch<P>(
  parts: AsyncIterator<P>,
  one: (part: P) => Promise<void>,
  channel: HeldChannel<P>,
  count: (part: P) => number,
  total: number,
  options: BatchOptions = {},
): Promise<void> {
  const first = await parts.next();
  const second = await parts.next();
  if (first.done) return;
  if (second.done) {
    await one(first.value);
  } else {
    const transaction = await channel.begin();
    let sent = 0;
    // The part on its way, if any: a rollback sent meanwhile would find the
    // other side busy with it and leave the transaction open until its idle limit.
    let sending: Promise<void> | null = null;
    try {
      let current: IteratorResult<P> = first;
      let upcoming: IteratorResult<P> | null = second;
      while (!current.done) {
        sending = channel.part(transaction, current.value);
        // Seen by the await below; until then a refusal must not count as unhandled.
        sending.catch(() => undefined);
        // The next part is written while the other side runs this one, once
        // this one has left. Making it may fail too (a file read again).
        const next = upcoming ?? (await handedOver(), await parts.next());
        upcoming = null;
        await sending;
        sending = null;
        sent += count(current.value);
        options.onProgress?.(sent, total);
        current = next;
      }
      await channel.commit(transaction);
    } catch (e) {
      await sending?.catch(() => undefined);
      await channel.rollback(transaction).catch(() => undefined);
      throw e;
    }
  }
  options.onProgress?.(total, total);
}
