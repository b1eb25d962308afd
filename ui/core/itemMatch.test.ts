import { describe, expect, it } from 'vitest';
import { itemSuggestions, sameItemName } from './itemMatch';

const names = (list: { name: string }[]) => list.map((i) => i.name);
const catalogue = [
  'Website design',
  'Logo design',
  'Design',
  'SEO audit',
  'Hosting (yearly)',
  'Redesign fee',
  'Designer hour',
  'Ünïcode Design',
].map((name) => ({ name }));

describe('item suggestions', () => {
  const cases: [string, string[]][] = [
    ['', []],
    ['   ', []],
    ['zzz', []],
    // The whole name, then names starting with it (shorter first), then a later word, then inside a word.
    [
      'design',
      [
        'Design',
        'Designer hour',
        'Logo design',
        'Ünïcode Design',
        'Website design',
        'Redesign fee',
      ],
    ],
    [
      'DESIGN',
      [
        'Design',
        'Designer hour',
        'Logo design',
        'Ünïcode Design',
        'Website design',
        'Redesign fee',
      ],
    ],
    ['  seo ', ['SEO audit']],
    ['(yearly', ['Hosting (yearly)']],
    ['ünï', ['Ünïcode Design']],
    // Inside words only: shortest first.
    [
      'esi',
      [
        'Design',
        'Logo design',
        'Redesign fee',
        'Designer hour',
        'Ünïcode Design',
        'Website design',
      ],
    ],
  ];
  it.each(cases)('for %j', (typed, expected) => {
    expect(names(itemSuggestions(catalogue, typed))).toEqual(expected);
  });

  it('offers at most the limit', () => {
    expect(itemSuggestions(catalogue, 'esi', 3)).toHaveLength(3);
  });

  it('compares names without case in every script', () => {
    expect(sameItemName(' Ünïcode ', 'üNÏCODE')).toBe(true);
    expect(sameItemName('Design', 'Designs')).toBe(false);
  });
});
