import { describe, expect, it } from 'vitest';
import { HeldList, backupChunks, backupPieces, readBackupFile } from './backupText';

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

describe('a backup read from its file', () => {
  const encode = (text: string) => new TextEncoder().encode(text);
  const read = (bytes: Uint8Array) => readBackupFile(new Blob([new Uint8Array(bytes)]));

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
    ['a list member given twice keeps the last, as JSON.parse does', '{"a":[1],"a":[2,3]}'],
    ['a list that is the whole file', '[{"a":[1,2]},3]'],
  ])('%s reads as reading the file as text does', async (_what, text) => {
    const expected = JSON.parse(await new Blob([new Uint8Array(encode(text))]).text());
    // Reads of 5 bytes cut characters and the byte-order mark apart.
    for (const readBytes of [undefined, 5]) {
      const doc = await readBackupFile(new Blob([new Uint8Array(encode(text))]), readBytes);
      expect(JSON.parse(JSON.stringify(doc))).toEqual(expected);
    }
  });

  it("holds the outer object's lists as bytes, read again as the same rows each time", async () => {
    const text = '{"rows":[{"a":"ü"},{"b":[1,{"c":2}]}],"mixed":[{"a":1},2],"empty":[],"n":1}';
    const doc = (await readBackupFile(new Blob([encode(text)]), 7)) as Record<string, unknown>;
    const rows = doc.rows as HeldList;
    expect(rows).toBeInstanceOf(HeldList);
    expect([rows.length, rows.allObjects]).toEqual([2, true]);
    const parsed = JSON.parse(text);
    // Parsed afresh each time: a row changed by one reader is not what the next one gets.
    const first = [...rows] as Record<string, unknown>[];
    first[0].a = 'changed';
    expect([...rows]).toEqual(parsed.rows);
    expect((doc.mixed as HeldList).allObjects).toBe(false);
    // Rows carrying a logo are kept parsed, the logo once for all of them.
    const logo = `data:image/png;base64,${'A'.repeat(20000)}`;
    const logoRows = [
      { n: 1, logo },
      { n: 2, logo: 'small' },
      { n: 3, logo },
    ];
    const withLogos = (await readBackupFile(
      new Blob([encode(JSON.stringify({ invoices: logoRows }))]),
      4096,
    )) as { invoices: HeldList };
    expect([withLogos.invoices.length, withLogos.invoices.allObjects]).toEqual([3, true]);
    expect([...withLogos.invoices]).toEqual(logoRows);
    expect([...withLogos.invoices]).toEqual(logoRows);
    expect([...(doc.empty as HeldList)]).toEqual([]);
    expect(doc.n).toBe(1);
  });

  it('turns bytes that are not UTF-8 into U+FFFD inside strings', async () => {
    expect(await read(new Uint8Array([0x5b, 0x22, 0x61, 0xff, 0x62, 0x22, 0x5d]))).toEqual([
      'a\ufffdb',
    ]);
    const inList = await read(
      new Uint8Array([0x7b, 0x22, 0x6c, 0x22, 0x3a, 0x5b, 0x22, 0xff, 0x22, 0x5d, 0x7d]),
    );
    expect(JSON.parse(JSON.stringify(inList))).toEqual({ l: ['\ufffd'] });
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
    ['{"a":[1]} []'],
  ])('refuses %j as JSON', async (text) => {
    for (const readBytes of [undefined, 3]) {
      await expect(
        readBackupFile(new Blob([new Uint8Array(encode(text))]), readBytes),
      ).rejects.toThrow(SyntaxError);
    }
  });
});
