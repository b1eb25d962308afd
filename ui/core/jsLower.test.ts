// The list searches run in SQL with js_lower, the SQL service's copy of the
// page's toLowerCase: a search must find in SQLite exactly what the page's own
// comparison would. Checked here over every code point, alone and beside the
// letters whose context decides the final sigma.
import { describe, expect, it } from 'vitest';
import { setUpMigratedServer } from '../test/dataCore';

const server = setUpMigratedServer();

/** Lower-cases each text in SQL, as many per request as fit in about half a megabyte. */
async function sqlLower(texts: readonly string[]): Promise<string[]> {
  const out: string[] = [];
  let part: string[] = [];
  let length = 0;
  const send = async () => {
    const rows = await server.sql.select<{ lowered: string }>(
      part.map(() => 'SELECT js_lower(?) AS lowered').join(' UNION ALL '),
      part,
    );
    out.push(...rows.map((row) => row.lowered));
    part = [];
    length = 0;
  };
  for (const text of texts) {
    part.push(text);
    length += text.length;
    // SQLite takes at most 500 terms in one compound select.
    if (length > 500_000 || part.length === 400) await send();
  }
  if (part.length) await send();
  return out;
}

/** Every code point but the surrogates, in strings of `size` code points. */
function everyCodePoint(size: number, around: (c: string) => string): string[] {
  const texts: string[] = [];
  let text = '';
  let n = 0;
  for (let cp = 0; cp <= 0x10ffff; cp++) {
    if (cp >= 0xd800 && cp <= 0xdfff) continue;
    text += around(String.fromCodePoint(cp));
    if (++n === size) {
      texts.push(text);
      text = '';
      n = 0;
    }
  }
  texts.push(text);
  return texts;
}

describe('js_lower in SQL against the page toLowerCase', () => {
  it.each([
    ['each code point in a run of its neighbours', (c: string) => c],
    // A space is neither cased nor case-ignorable: each group is its own context.
    ['each code point before and after a sigma', (c: string) => ` ${c}Σ ΑΣ${c} ΑΣ${c}a `],
  ])(
    'agrees on %s',
    async (_, around) => {
      const texts = everyCodePoint(500, around);
      const lowered = await sqlLower(texts);
      texts.forEach((text, i) => {
        if (lowered[i] !== text.toLowerCase()) expect(lowered[i]).toBe(text.toLowerCase());
      });
    },
    120_000,
  );

  it('keeps the page rules for dotted capital I, final sigma and text SQLite lower() leaves alone', async () => {
    const cases = [
      ['İSTANBUL', 'i̇stanbul'],
      ['ΟΔΥΣΣΕΥΣ', 'οδυσσευς'],
      ['ΑΣ.', 'ας.'],
      ['Σ', 'σ'],
      ['ʰΣ', 'ʰσ'],
      ['ÉLODIE ØRSTED', 'élodie ørsted'],
      ['ǅ', 'ǆ'],
      ['😀Σ', '😀σ'],
      ['', ''],
    ];
    expect(await sqlLower(cases.map(([text]) => text))).toEqual(cases.map(([, lower]) => lower));
    for (const [text, lower] of cases) expect(text.toLowerCase()).toBe(lower);
    const [row] = await server.sql.select<{ none: null; number: string }>(
      'SELECT js_lower(NULL) AS none, js_lower(12.5) AS number',
    );
    expect(row).toEqual({ none: null, number: '12.5' });
  });
});
