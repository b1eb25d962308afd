import { describe, expect, it } from 'vitest';
import { backupChunks, backupPieces } from './backupText';

const doc = {
  app: 'invoice-generator',
  version: 1,
  exported_at: '2025-03-01T10:00:00.000Z',
  settings: { user_id: 'u', business_name: 'Zoë "Quotes"\nLine', logo: 'data:image/png;base64,AAAA', n: 0 },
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
