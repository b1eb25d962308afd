import { describe, expect, it } from 'vitest';
import { initials } from './initials';

describe('initials', () => {
  it.each([
    ['ann marie smith', 'AM'],
    ['  Bob  ', 'B'],
    ['li\twei', 'LW'],
    ['', ''],
    ['émile zola', 'ÉZ'],
  ])('%j gives %j', (name, expected) => {
    expect(initials(name)).toBe(expected);
  });
});
