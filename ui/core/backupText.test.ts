import { describe, expect, it } from 'vitest';
import {
  FILE_CHANGED,
  StreamedList,
  backupChunks,
  backupPieces,
  readBackupFile,
} from './backupText';

const doc = {
  app: 'invoice-generator',
  version: 1,
  exported_at: '2025-03-01T10:00:00.000Z',
  settings: {
    user_id: 'u',
    business_name: 'Zoë "Quotes"\nLine',
    logo: 'data:image/png;base64,AAAA',
    n: 0,
  },
  clients: [],
  invoices: [
    { id: 'd1', total: 59.97, converted_to: null, note: 'ü\u2028€' },
    { id: 'd2', total: 150000, nested: { a: [1, { b: 'x' }] } },
  ],
  items: [{ id: 'i1' }],
  payments: [{}],
  skipped: undefined,
};

describe('a backup written in pieces', () => {
  it.each([
    ['indented by one space', true, 1],
    ['compact', false, undefined],
  ] as const)('%s is the same text JSON.stringify writes', async (_what, indented, space) => {
    const whole = JSON.stringify(doc, null, space);
    expect([...backupPieces(doc, indented)].join('')).toBe(whole);
    const chunks = await backupChunks(doc, indented, 40);
    expect(chunks.length).toBeGreaterThan(3);
    expect(chunks.join('')).toBe(whole);
    expect(JSON.parse(chunks.join(''))).toEqual(JSON.parse(whole));
  });

  it('of an object without members', async () => {
    expect((await backupChunks({}, true)).join('')).toBe(JSON.stringify({}, null, 1));
  });

  it('never holds the whole text as one piece', () => {
    const rows = Array.from({ length: 100 }, (_, i) => ({ id: `r${i}`, logo: 'x'.repeat(1000) }));
    const pieces = [...backupPieces({ app: 'a', invoices: rows }, false)];
    expect(Math.max(...pieces.map((p) => p.length))).toBeLessThan(1100);
  });
});

/** The document with each streamed list read again from the file, as plain JSON. */
async function materialized(doc: unknown): Promise<unknown> {
  if (typeof doc !== 'object' || doc === null || Array.isArray(doc)) return doc;
  const out: Record<string, unknown> = {};
  for (const [key, value] of Object.entries(doc)) {
    if (value instanceof StreamedList) {
      const entries: unknown[] = [];
      for await (const entry of value) entries.push(entry);
      out[key] = entries;
    } else out[key] = value;
  }
  return JSON.parse(JSON.stringify(out));
}

const streamAll = { streamed: () => () => undefined };

describe('a backup read from its file', () => {
  const encode = (text: string) => new TextEncoder().encode(text);
  const blob = (text: string) => new Blob([new Uint8Array(encode(text))]);
  const read = (bytes: Uint8Array) => readBackupFile(new Blob([new Uint8Array(bytes)]), streamAll);

  it.each([
    ['ASCII', '{"a":"logo","n":[1,2.5,null,true]}'],
    ['non-ASCII values and keys kept as such', '{"name":"Zoë € ₹ 😀 ü","k€y":"x"}'],
    ['escapes', '{"s":"line\\nbreak \\"quoted\\" \\ud83d\\ude00"}'],
    ['escapes beside raw non-ASCII', '{"s":"é\\u00e9 \\u20ac€ \\ud800","t":"ü"}'],
    ['an escaped backslash before a u', '{"s":"ü\\\\u00e9"}'],
    ['a leading byte-order mark', '\ufeff{"a":1}'],
    [
      'lists read entry by entry, brackets and commas inside strings, nested and empty lists',
      '{"invoices": [ {"id":"d1","logo":"[{\\"],ü"} ,{"n":[1,[2,{}]]},3,"x",null ],"items":[ ],' +
        '"settings":{"l":[1],"m":{"o":[]}},"payments":[[]],"invoices2":[{}]}',
    ],
    ['member names with escapes and quotes', '{"a\\"b\\\\" :\n [1,{"c":[2]}], "\\u00fc":[3]}'],
    ['a list member given twice keeps the last, as JSON.parse does', '{"a":[1],"a":[2,3]}'],
    ['a list that is the whole file', '[{"a":[1,2]},3]'],
  ])('%s reads as reading the file as text does', async (_what, text) => {
    const expected = JSON.parse(await blob(text).text());
    // Reads of 5 bytes cut characters and the byte-order mark apart.
    for (const readBytes of [undefined, 5]) {
      for (const streamed of [undefined, streamAll.streamed]) {
        const doc = await readBackupFile(blob(text), { readBytes, streamed });
        expect(await materialized(doc)).toEqual(expected);
      }
    }
  });

  it('streams the lists it is asked to, checked as read and read again from the file', async () => {
    const text =
      '{"rows":[{"a":"ü"},{"b":[1,{"c":2}]},{"bad":1},{"bad":2}],"mixed":[{"a":1},2],' +
      '"empty":[],"kept":[{"k":1}],"n":1}';
    const seen: [string, unknown, number][] = [];
    const doc = (await readBackupFile(blob(text), {
      readBytes: 7,
      streamed: (member) =>
        member === 'kept'
          ? undefined
          : (entry, index) => {
              seen.push([member, entry, index]);
              if (typeof entry === 'object' && entry !== null && 'bad' in entry)
                throw new Error(`bad ${String(entry.bad)}`);
            },
    })) as Record<string, unknown>;
    const parsed = JSON.parse(text);
    // A list's check stops at its first refusal.
    expect(seen).toEqual([
      ...parsed.rows.slice(0, 3).map((row: unknown, i: number) => ['rows', row, i]),
      ['mixed', { a: 1 }, 0],
      ['mixed', 2, 1],
    ]);
    const rows = doc.rows as StreamedList;
    expect(rows).toBeInstanceOf(StreamedList);
    // The first refusal is kept; the rest of the file is still read.
    expect([rows.length, rows.allObjects, String(rows.refusal)]).toEqual([4, true, 'Error: bad 1']);
    expect([(doc.mixed as StreamedList).allObjects, (doc.empty as StreamedList).length]).toEqual([
      false,
      0,
    ]);
    expect((doc.empty as StreamedList).refusal).toBeUndefined();
    expect(doc.kept).toEqual([{ k: 1 }]);
    // Read again each time, as the same rows.
    expect(await materialized(doc)).toEqual(parsed);
    expect(await materialized(doc)).toEqual(parsed);
  });

  it('fails in words, and not with other rows, when the file is not what was read', async () => {
    const text = '{"rows":[{"a":1},{"a":2},{"a":3}],"n":1}';
    // A file whose bytes change after the first read, or that can no longer be read.
    const changing = (later: string | null) => {
      let reads = 0;
      const first = blob(text);
      return {
        size: first.size,
        slice(start: number, end: number) {
          reads += 1;
          if (reads <= 1) return first.slice(start, end);
          if (later === null)
            return {
              arrayBuffer: () => Promise.reject(new DOMException('gone', 'NotReadableError')),
            };
          return blob(later).slice(start, end);
        },
      } as unknown as Blob;
    };
    for (const later of [
      null,
      text.replace('{"a":2},', '{"a":2}, '),
      text.replace('"a":2', '"a":9'),
      text.replace('},{', ',{'),
    ]) {
      const doc = (await readBackupFile(changing(later), streamAll)) as { rows: StreamedList };
      const entries: unknown[] = [];
      const reading = (async () => {
        for await (const entry of doc.rows) entries.push(entry);
      })();
      if (later?.includes('"a":9')) {
        // Same shape, other values: the reader cannot tell; its caller checks each row again.
        await reading;
        expect(entries).toEqual([{ a: 1 }, { a: 9 }, { a: 3 }]);
        continue;
      }
      await expect(reading).rejects.toThrow(FILE_CHANGED);
    }
  });

  it('turns bytes that are not UTF-8 into U+FFFD inside strings', async () => {
    expect(await read(new Uint8Array([0x5b, 0x22, 0x61, 0xff, 0x62, 0x22, 0x5d]))).toEqual([
      'a\ufffdb',
    ]);
    const inList = await read(
      new Uint8Array([0x7b, 0x22, 0x6c, 0x22, 0x3a, 0x5b, 0x22, 0xff, 0x22, 0x5d, 0x7d]),
    );
    expect(await materialized(inList)).toEqual({ l: ['\ufffd'] });
  });

  it.each([
    [''],
    ['{'],
    ['not json'],
    ['{"a":1}x'],
    ['{"a":[1,]}'],
    ['{"a":[,1]}'],
    ['{"a":[,]}'],
    ['{"a":[1 2]}'],
    ['{"a":[1}'],
    ['{"a":[1'],
    ['{"a":["x]}'],
    ['{"a":[1]]'],
    ['{[1]:2}'],
    ['{"a" [1]}'],
    ['{"a":[1]} []'],
  ])('refuses %j as JSON', async (text) => {
    for (const readBytes of [undefined, 3]) {
      await expect(readBackupFile(blob(text), { ...streamAll, readBytes })).rejects.toThrow(
        SyntaxError,
      );
    }
  });
});
