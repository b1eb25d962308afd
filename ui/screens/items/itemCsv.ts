import type { SavedItemRow } from '../../core';
import type { CsvCell } from '../../output/invoiceActions';

/** The catalogue as a CSV table: a heading row, then one row per item. */
export function itemCsvRows(items: readonly SavedItemRow[]): CsvCell[][] {
  return [
    ['Name', 'Description', 'Unit price', 'Currency', 'Tax %', 'Discount', 'Discount type'],
    ...items.map((i) => [
      i.name,
      i.description,
      i.unit_price,
      i.currency,
      i.tax_rate,
      i.discount,
      i.discount_type,
    ]),
  ];
}

/** Name or description holding the lower-cased term; an empty term keeps everything. */
export function itemMatches(item: SavedItemRow, term: string): boolean {
  return (
    term === '' ||
    item.name.toLowerCase().includes(term) ||
    item.description.toLowerCase().includes(term)
  );
}
