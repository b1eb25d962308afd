import { describe, expect, it } from 'vitest';
import { logoFileProblem, logoSize } from './image';

describe('logoSize', () => {
  it.each([
    [4000, 1000, 600, 150],
    [300, 200, 300, 200], // never enlarged
    [600, 600, 600, 600],
    [1000, 4000, 150, 600],
    [0, 0, 600, 600], // no intrinsic size
    [0, 300, 600, 300],
    [5000, 1, 600, 1], // at least one pixel
    [1201, 3, 600, 1],
  ])('%i x %i -> %i x %i', (w, h, ow, oh) => {
    expect(logoSize(w, h)).toEqual({ width: ow, height: oh });
  });
});

describe('logoFileProblem', () => {
  const MB8 = 8 * 1024 * 1024;
  it.each([
    ['image/png', 1000, null],
    ['image/svg+xml', 10, null],
    ['image/jpg', MB8, null], // exactly 8 MB passes
    ['image/jpeg', MB8 + 1, 'Image is too large (max 8 MB).'],
    ['text/plain', 10, 'Please choose a PNG, JPG, WEBP or SVG image.'],
    ['', 10, 'Please choose a PNG, JPG, WEBP or SVG image.'],
    ['image/tiff', 10, 'Please choose a PNG, JPG, WEBP or SVG image.'],
  ])('%s of %i bytes -> %s', (type, size, expected) => {
    expect(logoFileProblem(type, size)).toBe(expected);
  });
});
