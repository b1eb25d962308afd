import { describe, expect, it } from 'vitest';
import {
  EN_DASH,
  discountCell,
  formatQuantity,
  hasDiscountColumn,
  hasTaxColumn,
  plainNumber,
  showGuestPost,
  taxCell,
} from './paperFormat';

const item = (over: Partial<Record<string, unknown>> = {}) =>
  ({
    quantity: 1,
    unit_price: 100,
    discount: 0,
    discount_type: 'percent',
    tax_rate: 0,
    ...over,
  }) as never;

describe('formatQuantity', () => {
  it.each([
    [2, '2'],
    [1.5, '1.5'],
    [1.257, '1.26'],
    [1.005, '1.01'],
    [0.1 + 0.2, '0.3'],
    [10, '10'],
    [1234.5, '1234.5'],
    ['3', '3'],
    ['', '0'],
  ])('%s -> %s', (q, expected) => {
    expect(formatQuantity(q)).toBe(expected);
  });
});

describe('plainNumber (initial payment amount)', () => {
  it.each([
    [150, '150'],
    [99.5, '99.5'],
    [99.999, '100'],
    [12.345, '12.35'],
    [-0.001, '0'],
    [0, '0'],
  ])('%s -> %s', (x, expected) => {
    expect(plainNumber(x)).toBe(expected);
  });
});

describe('conditional columns and cells', () => {
  it('shows the Discount and Tax columns only when some item uses them', () => {
    expect(hasDiscountColumn([item(), item()])).toBe(false);
    expect(hasDiscountColumn([item(), item({ discount: 5 })])).toBe(true);
    expect(hasTaxColumn([item({ discount: 5 })])).toBe(false);
    expect(hasTaxColumn([item(), item({ tax_rate: 0.5 })])).toBe(true);
  });

  it.each([
    [item(), EN_DASH],
    [item({ discount: 10 }), '10%'],
    [item({ discount: 12.5 }), '12.5%'],
    // an amount discount shows the money actually taken, capped at the gross
    [item({ discount: 20, discount_type: 'amount' }), '$20.00'],
    [item({ discount: 250, discount_type: 'amount' }), '$100.00'],
  ])('discount cell %#', (it_, expected) => {
    expect(discountCell(it_, 'USD')).toBe(expected);
  });

  it.each([
    [item(), EN_DASH],
    [item({ tax_rate: 17 }), '17%'],
    [item({ tax_rate: 7.5 }), '7.5%'],
  ])('tax cell %#', (it_, expected) => {
    expect(taxCell(it_)).toBe(expected);
  });
});

describe('showGuestPost', () => {
  const blank = { target_url: '', anchor_text: '', live_link: '' };
  it.each([
    [0, [blank], false],
    [1, [blank], true],
    [0, [blank, { ...blank, anchor_text: 'cheap flights' }], true],
    [0, [], false],
  ])('setting %s with items %j -> %s', (flag, items, expected) => {
    expect(showGuestPost({ guest_post_fields: flag }, items)).toBe(expected);
  });
});
