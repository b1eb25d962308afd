import { describe, expect, it } from 'vitest';
import { AppError } from './errors';
import { cleanText, DATE_PATTERN, droppedText, EMAIL_PATTERN, newId } from './text';

describe('cleanText', () => {
  const long = 'x'.repeat(2500);
  const emoji = '\u{1F600}'; // two UTF-16 units

  it.each<[unknown, number | undefined, string]>([
    [`  ${long}  `, undefined, 'x'.repeat(2000)],
    [null, undefined, ''],
    [undefined, undefined, ''],
    [5, undefined, '5'],
    [1.5, undefined, '1.5'],
    ['\uFEFF\u00A0 name\r\n\t', undefined, 'name'],
    ['\u0085\u2028name\u3000\u0085', undefined, 'name'],
    ['  a  b  ', undefined, 'a  b'],
    ['abcdef', 3, 'abc'],
    ['  abc  ', 3, 'abc'],
    // the limit counts UTF-16 units: an emoji is two
    [`${emoji}${emoji}`, 4, `${emoji}${emoji}`],
    [`${emoji}${emoji}`, 3, emoji],
    [`a${emoji}`, 2, 'a'],
    [`${emoji}`, 1, ''],
    ['é', 1, 'é'],
  ])('cleanText(%j, %s) = %j', (value, max, result) => {
    expect(cleanText(value, max)).toBe(result);
  });

  it.each<[unknown, number, string]>([
    ['  abcdef  ', 3, 'def'],
    ['abc', 3, ''],
    [null, 3, ''],
    // the half pair cleanText drops is said to be left out with its other half
    ['a\u{1F600}b', 2, '\u{1F600}b'],
  ])('droppedText(%j, %s) = %j', (value, max, result) => {
    expect(droppedText(value, max)).toBe(result);
    if (typeof value === 'string') expect(cleanText(value, max) + result).toBe(value.trim());
  });

  it('handles long pasted input with long inner runs of spaces', () => {
    const inner = `a${' '.repeat(200000)}b`;
    expect(cleanText(`  ${inner}  `, 300000)).toBe(inner);
    expect(EMAIL_PATTERN.test(`a@${'a.'.repeat(100000)} `)).toBe(false);
  });

  it('never leaves a lone high surrogate at the cut', () => {
    const text = 'ab\u{1F4B0}cd\u{1F4B0}'.repeat(50);
    for (let max = 0; max <= text.length; max++) {
      const cut = cleanText(text, max);
      expect(cut.length).toBeLessThanOrEqual(max);
      expect(cut).toBe(text.slice(0, cut.length));
      expect(cut).not.toMatch(/[\uD800-\uDBFF]$/);
    }
  });
});

describe('newId', () => {
  it('gives distinct lower-case version-4 UUIDs', () => {
    const ids = Array.from({ length: 50 }, newId);
    for (const id of ids)
      expect(id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect(new Set(ids).size).toBe(ids.length);
  });
});

describe('EMAIL_PATTERN', () => {
  it.each<[string, boolean]>([
    ['a@b.co', true],
    ['first.last+tag@mail.example.com', true],
    ['a@b.c', true],
    ['a@b..c', true],
    ['a@.b.c', true],
    ['a@b', false],
    ['@b.co', false],
    ['a@b.', false],
    ['a@.b', false],
    ['a@@b.co', false],
    ['a@b@c.co', false],
    ['a b@c.co', false],
    [' a@b.co', false],
    ['a@b.co ', false],
    ['a@b.co\n', false],
    ['a\u00A0@b.co', false],
    ['a@b\u2003.co', false],
    ['a\u0085@b.co', false],
    ['a@b.c\uFEFFo', false],
    ['a@..', false],
    ['a@...', true],
    ['a@x..', true],
    ['', false],
  ])('%j -> %s', (text, ok) => {
    expect(EMAIL_PATTERN.test(text)).toBe(ok);
  });
});

describe('DATE_PATTERN', () => {
  it.each<[string, boolean]>([
    ['2025-03-05', true],
    ['2024-13-45', true],
    ['0000-00-00', true],
    ['2025-3-05', false],
    ['25-03-05', false],
    ['2025-03-05 ', false],
    ['2025-03-05\n', false],
    [' 2025-03-05', false],
    ['2025/03/05', false],
    ['２０２５-03-05', false],
    ['٢٠٢٥-03-05', false],
    ['', false],
  ])('%j -> %s', (text, ok) => {
    expect(DATE_PATTERN.test(text)).toBe(ok);
  });
});

describe('AppError', () => {
  it('carries the message, the field and its name', () => {
    const e = new AppError('Client name is required.', 'name');
    expect(e).toBeInstanceOf(Error);
    expect([e.name, e.message, e.field]).toEqual(['AppError', 'Client name is required.', 'name']);
    expect(new AppError('Unknown currency.').field).toBeUndefined();
  });
});
