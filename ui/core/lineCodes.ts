// The closed lists a line item's unit and VAT category are chosen from. The
// units are words the person reads; the categories are the codes of the
// European e-invoice standard, which the files carry as they stand.

export const ITEM_UNITS = ['piece', 'hour', 'day', 'month', 'item'] as const;
export type ItemUnit = (typeof ITEM_UNITS)[number];

/** Standard rate, zero rated, exempt, reverse charge, intra-community supply, export outside the EU, outside the scope of VAT. */
export const VAT_CATEGORIES = ['S', 'Z', 'E', 'AE', 'K', 'G', 'O'] as const;
export type VatCategory = (typeof VAT_CATEGORIES)[number];

/** The names the person picks a category by. */
export const VAT_CATEGORY_NAMES: Readonly<Record<VatCategory, string>> = {
  S: 'Standard rate',
  Z: 'Zero rated',
  E: 'Exempt',
  AE: 'Reverse charge',
  K: 'Intra-community supply',
  G: 'Export outside the EU',
  O: 'Outside the scope of VAT',
};
