import { describe, expect, it } from 'vitest';
import { wellFormedText, wellFormedValue } from './wellFormed';

describe('wellFormedText', () => {
  it.each([
    ['lone high surrogate', 'a\ud800b', 'a\ufffdb'],
    ['lone low surrogate', '\udc00', '\ufffd'],
    ['high at the end', 'x\udbff', 'x\ufffd'],
    ['pair in the wrong order', '\ude00\ud83d', '\ufffd\ufffd'],
    ['two highs then a low', '\ud83d\ud83d\ude00', '\ufffd\ud83d\ude00'],
    ['a whole pair is kept', 'é \ud83d\ude00', 'é \ud83d\ude00'],
    ['empty', '', ''],
  ])('%s', (_name, input, expected) => {
    expect(wellFormedText(input)).toBe(expected);
  });

  it('gives the same as the fallback when the engine has its own', () => {
    const text = 'a\ud800\udc00\ud800b\udfff';
    const fallback = wellFormedText(
      Object.assign(Object(text), { isWellFormed: undefined }) as string,
    );
    expect(fallback).toBe('a\ud800\udc00\ufffdb\ufffd');
    expect(wellFormedText(text)).toBe(fallback);
  });
});

describe('wellFormedValue', () => {
  it('mends strings and keys at any depth and leaves other values alone', () => {
    const bytes = new Uint8Array([0xd8, 0x00]);
    const input = {
      query: 'INSERT INTO t VALUES (?, ?)',
      values: ['x\ud800', 2, null, true, { ['k\udc00']: ['\ud83d'] }],
      bytes,
    };
    const output = wellFormedValue(input);
    expect(output).toEqual({
      query: 'INSERT INTO t VALUES (?, ?)',
      values: ['x\ufffd', 2, null, true, { ['k\ufffd']: ['\ufffd'] }],
      bytes,
    });
    expect(output.bytes).toBe(bytes);
    expect(input.values[0]).toBe('x\ud800');
    expect(JSON.stringify(output)).not.toMatch(/\\u[dD][89a-fA-F]/);
  });
});
