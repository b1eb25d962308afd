// Small pure rules of the document preview and the payment dialog.
import { formatMoney, lineTotals, roundMoney, TEMPLATES, toNumber } from '../../core';
import type { InvoiceItemRow, SettingsRow, TemplateName } from '../../core';

/** A quantity to two decimals without trailing zeros: 2, 1.5, 1.26. */
export function formatQuantity(q: unknown): string {
  return plainNumber(toNumber(q));
}

/** A money value as an input box shows it: to the cent, no grouping, no trailing zeros. */
export function plainNumber(x: number): string {
  const v = roundMoney(x);
  // -0 would otherwise come out of a rounding of a tiny negative as "-0".
  return String(v === 0 ? 0 : v);
}

type GuestItem = Pick<InvoiceItemRow, 'target_url' | 'anchor_text' | 'live_link'>;

/** Guest-post lines show when the account uses them, or when this document carries any. */
export function showGuestPost(
  settings: Pick<SettingsRow, 'guest_post_fields'>,
  items: readonly GuestItem[],
): boolean {
  return (
    Boolean(Number(settings.guest_post_fields)) ||
    items.some((it) => it.target_url || it.anchor_text || it.live_link)
  );
}

type PaperItem = Pick<
  InvoiceItemRow,
  'quantity' | 'unit_price' | 'discount' | 'discount_type' | 'tax_rate'
>;

export const EN_DASH = '–';

export function hasDiscountColumn(items: readonly PaperItem[]): boolean {
  return items.some((it) => toNumber(it.discount) > 0);
}

export function hasTaxColumn(items: readonly PaperItem[]): boolean {
  return items.some((it) => toNumber(it.tax_rate) > 0);
}

/** The Discount cell: the percentage as stored, or the money it takes off. */
export function discountCell(item: PaperItem, currency: string): string {
  if (!(toNumber(item.discount) > 0)) return EN_DASH;
  if (item.discount_type === 'percent') return `${item.discount}%`;
  return formatMoney(lineTotals(item).discount, currency);
}

export function taxCell(item: PaperItem): string {
  return toNumber(item.tax_rate) > 0 ? `${item.tax_rate}%` : EN_DASH;
}

/** Paper colours per payment status (the PDF badge uses the same pairs). */
export const STAMP_COLORS: Record<string, { fill: string; text: string }> = {
  Paid: { fill: '#e6f5ef', text: '#12805c' },
  'Partially Paid': { fill: '#fdf3e2', text: '#a15c07' },
  Unpaid: { fill: '#eef0f3', text: '#4b5565' },
  Overdue: { fill: '#fdeeea', text: '#c4320a' },
  Credited: { fill: '#f1ebfb', text: '#6b3fc0' },
};

/** A known template as it is; anything else prints as the first of the list. */
export function paperTemplate(template: string): TemplateName {
  const known = TEMPLATES.find(([name]) => name === template);
  return known ? known[0] : TEMPLATES[0][0];
}
