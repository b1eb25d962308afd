import { AppError } from './errors';
import { isKnownCurrency, readNumber, roundMoney } from './money';
import { nowIso } from './dates';
import { cleanText, newId } from './text';
import type { DiscountType, SavedItemRow } from './types';
import { sameItemName } from './itemMatch';
import { ITEM_UNITS, VAT_CATEGORIES } from './lineCodes';
import { storedExemptionReason } from './partyDetails';
import { type DataContext, insertStatement, updateStatement, ownRow, ownRows } from './statements';
import { type TableColumns, textLimit } from './fields';

const limit = (column: keyof TableColumns<'saved_items'>) => textLimit('saved_items', column);

/** The units a saved item may carry; blank means none. */
export { ITEM_UNITS };

/** The item's own columns: what the item form edits and a save writes. */
type SavedItemColumn = Exclude<
  keyof TableColumns<'saved_items'>,
  'id' | 'user_id' | 'created_at' | 'updated_at'
>;
type SavedItemNumber = 'unit_price' | 'tax_rate' | 'discount';

export type SavedItemInput = { id?: string | null } & {
  [K in Exclude<SavedItemColumn, SavedItemNumber>]?: string | null;
} & { [K in SavedItemNumber]?: unknown };

export type SavedItemFields = Pick<SavedItemRow, SavedItemColumn>;

export async function listSavedItems(ctx: DataContext): Promise<SavedItemRow[]> {
  return ownRows(ctx, 'saved_items', 'name COLLATE NOCASE ASC');
}

export async function getSavedItem(
  ctx: DataContext,
  id: string | null | undefined,
): Promise<SavedItemRow | null> {
  return ownRow(ctx, 'saved_items', id);
}

/** The saved item of this name, case ignored in every script (the index only folds ASCII). */
export async function findSavedItemByName(
  ctx: DataContext,
  name: string,
): Promise<SavedItemRow | null> {
  const wanted = cleanText(name, limit('name'));
  return (await listSavedItems(ctx)).find((item) => sameItemName(item.name, wanted)) ?? null;
}

export function validateSavedItem(input: SavedItemInput): SavedItemFields {
  const name = cleanText(input.name, limit('name'));
  if (name === '') throw new AppError('Item name is required.', 'name');
  const price = readNumber(input.unit_price ?? 0);
  if (!(price >= 0)) throw new AppError('Unit price cannot be negative.', 'unit_price');
  const currency = cleanText(input.currency, limit('currency'));
  if (currency !== '' && !isKnownCurrency(currency))
    throw new AppError('Unknown currency.', 'currency');
  const rate = readNumber(input.tax_rate ?? 0);
  if (!(rate >= 0 && rate <= 100))
    throw new AppError('Tax must be between 0 and 100%.', 'tax_rate');
  const discountType: DiscountType = input.discount_type === 'amount' ? 'amount' : 'percent';
  const discount = readNumber(input.discount ?? 0);
  if (!(discount >= 0)) throw new AppError('Discount cannot be negative.', 'discount');
  if (discountType === 'percent' && discount > 100)
    throw new AppError('Discount cannot exceed 100%.', 'discount');
  const unit = cleanText(input.unit, limit('unit'));
  if (unit !== '' && !(ITEM_UNITS as readonly string[]).includes(unit))
    throw new AppError('Unknown unit.', 'unit');
  const category = cleanText(input.vat_category, limit('vat_category'));
  if (category !== '' && !(VAT_CATEGORIES as readonly string[]).includes(category)) {
    throw new AppError('Unknown VAT category.', 'vat_category');
  }
  return {
    name,
    description: cleanText(input.description, limit('description')),
    unit_price: roundMoney(price),
    currency,
    tax_rate: rate,
    discount,
    discount_type: discountType,
    unit,
    vat_category: category,
    vat_exemption_reason: storedExemptionReason(category, input.vat_exemption_reason),
  };
}

/** Adds an item, or changes the one `input.id` names; a name another item holds is refused. */
export async function saveSavedItem(
  ctx: DataContext,
  input: SavedItemInput,
): Promise<SavedItemRow> {
  const fields = validateSavedItem(input);
  const existing = input.id ? await getSavedItem(ctx, input.id) : null;
  if (input.id && !existing) throw new AppError('Item not found.');
  const holder = await findSavedItemByName(ctx, fields.name);
  if (holder && holder.id !== existing?.id) {
    throw new AppError(`An item named "${holder.name}" is already saved.`, 'name');
  }
  const now = nowIso();
  const id = existing ? existing.id : newId();
  const statement = existing
    ? updateStatement('saved_items', { ...fields, updated_at: now }, 'id = ? AND user_id = ?', [
        id,
        ctx.userId,
      ])
    : insertStatement('saved_items', {
        id,
        user_id: ctx.userId,
        ...fields,
        created_at: now,
        updated_at: now,
      });
  await ctx.db.execute(statement.sql, statement.params);
  return (await getSavedItem(ctx, id)) as SavedItemRow;
}

/**
 * Keeps an editor row for later: updates the item already saved under that
 * name (the screen asks first) or adds a new one.
 */
export async function saveItemByName(
  ctx: DataContext,
  input: SavedItemInput,
): Promise<SavedItemRow> {
  const holder = await findSavedItemByName(ctx, cleanText(input.name, 200));
  return saveSavedItem(ctx, { ...input, id: holder?.id ?? null });
}

/** Documents hold their own copies of items, so nothing else changes. */
export async function deleteSavedItem(ctx: DataContext, id: string): Promise<void> {
  await ctx.db.execute('DELETE FROM saved_items WHERE id = ? AND user_id = ?', [id, ctx.userId]);
}
