// The editor's working copy and the pure rules that change it. Kept apart from
// the components so the rules read (and test) without React.
import {
  DEFAULT_EXEMPTION_REASONS,
  NAME_MAX,
  NEW_DOCUMENT_FIELDS,
  NEW_LINE_ITEM,
  SCHEDULE_TEMPLATE_COLUMNS,
  addDays,
  businessFields,
  clientParts,
  droppedText,
  needsExemptionReason,
  todayIso,
} from '../../core';
import type {
  ClientRow,
  DocType,
  InvoiceRow,
  SavedColumn,
  SavedItemRow,
  ScheduleRow,
  SettingsRow,
  StoredItem,
} from '../../core';

/** A numeric input holds a number, or empty text while the user has emptied it. */
export type NumericInput = number | string;

/** A line's stored fields as the editor holds them: numbers may be text while typed. */
export type ItemInput = {
  [K in keyof StoredItem]: StoredItem[K] extends number ? NumericInput : string;
};

export interface EditorItem extends ItemInput {
  /** Screen-only identity so rows keep their inputs while being reordered. */
  key: number;
}

/** The fields a save copies; a stored document brings its other columns along untouched. */
export type EditorDoc = {
  doc_type: DocType;
  number: string;
  client_id: string | null;
} & { [K in SavedColumn]: string } & { [column: string]: unknown };

// Lives as long as the program and never repeats, so a key can never be
// confused with one from an earlier working copy.
let lastItemKey = 0;
export function nextItemKey(): number {
  lastItemKey += 1;
  return lastItemKey;
}

export function newItem(taxRate: NumericInput): EditorItem {
  return { key: nextItemKey(), ...NEW_LINE_ITEM, tax_rate: taxRate };
}

/** Stored or partly given lines as rows; what a line lacks takes its column's default. */
export function itemsFromStored(items: readonly Partial<ItemInput>[]): EditorItem[] {
  const columns = Object.keys(NEW_LINE_ITEM) as (keyof ItemInput)[];
  return items.map((it) => {
    const row = { key: nextItemKey(), ...NEW_LINE_ITEM } as EditorItem;
    for (const column of columns) {
      const value = it[column];
      if (value !== undefined && value !== null) Object.assign(row, { [column]: value });
    }
    return row;
  });
}

/** Rows as the service takes them: screen order, without the screen's keys. */
export function itemsForSave(items: readonly EditorItem[]): ItemInput[] {
  return items.map(({ key: _key, ...rest }) => rest);
}

export function hasGuestPostValues(items: readonly Partial<ItemInput>[]): boolean {
  return items.some((it) => Boolean(it.target_url || it.anchor_text || it.live_link));
}

export function moveUp<T extends { key: number }>(items: readonly T[], key: number): T[] {
  const i = items.findIndex((it) => it.key === key);
  if (i <= 0) return items.slice();
  const next = items.slice();
  [next[i - 1], next[i]] = [next[i], next[i - 1]];
  return next;
}

export function removeItem<T extends { key: number }>(items: readonly T[], key: number): T[] {
  if (items.length <= 1) return items.slice();
  return items.filter((it) => it.key !== key);
}

export function updateItem(
  items: readonly EditorItem[],
  key: number,
  patch: Partial<ItemInput>,
): EditorItem[] {
  return items.map((it) => (it.key === key ? { ...it, ...patch } : it));
}

export const MAX_SUGGESTIONS = 8;

/** Saved clients offered for the typed name: all when empty, else name or company containing it. */
export function clientSuggestions(clients: readonly ClientRow[], typed: string): ClientRow[] {
  const needle = typed.toLowerCase();
  const matches = needle
    ? clients.filter(
        (c) =>
          c.name.toLowerCase().includes(needle) || (c.company ?? '').toLowerCase().includes(needle),
      )
    : clients;
  return matches.slice(0, MAX_SUGGESTIONS);
}

/** The link to a saved client survives typing only while the name still matches it exactly. */
export function clientIdAfterTyping(
  clients: readonly ClientRow[],
  clientId: string | null,
  name: string,
): string | null {
  if (!clientId) return null;
  const linked = clients.find((c) => c.id === clientId);
  return linked && linked.name === name ? clientId : null;
}

/** What picking a saved client copies into the working copy. */
export function clientPatch(client: ClientRow): Partial<EditorDoc> {
  return {
    client_id: client.id,
    client_name: client.name,
    client_company: client.company,
    client_email: client.email,
    client_address: client.address,
    client_phone: client.phone,
    ...clientParts(client),
    buyer_reference: client.buyer_reference,
  };
}

const NO_CLIENT_PARTS = clientParts({
  street: '',
  post_code: '',
  city: '',
  country: '',
  vat_id: '',
  electronic_address: '',
});

/**
 * A typed name. When it ends the link to a saved client, that client's
 * e-invoice details (which the card does not show) go with the link, and so
 * does its buyer reference unless the person changed it.
 */
export function clientTyped(
  clients: readonly ClientRow[],
  doc: EditorDoc,
  name: string,
): Partial<EditorDoc> {
  const clientId = clientIdAfterTyping(clients, doc.client_id, name);
  if (clientId || !doc.client_id) return { client_name: name, client_id: clientId };
  const left = clients.find((c) => c.id === doc.client_id);
  const referenceKept = !left || doc.buyer_reference !== left.buyer_reference;
  return {
    client_name: name,
    client_id: null,
    ...NO_CLIENT_PARTS,
    ...(referenceKept ? {} : { buyer_reference: '' }),
  };
}

export function newDocument(
  settings: SettingsRow,
  docType: DocType,
  number: string,
  client: ClientRow | undefined,
  today: string = todayIso(),
): EditorDoc {
  return {
    ...NEW_DOCUMENT_FIELDS,
    doc_type: docType,
    number,
    client_id: client ? client.id : null,
    client_name: client?.name ?? '',
    client_company: client?.company ?? '',
    client_email: client?.email ?? '',
    client_address: client?.address ?? '',
    client_phone: client?.phone ?? '',
    ...(client ? clientParts(client) : NO_CLIENT_PARTS),
    buyer_reference: client?.buyer_reference ?? '',
    issue_date: today,
    due_date: addDays(today, Number(settings.default_due_days) || 0),
    currency: settings.default_currency,
    state: 'Sent',
    ...businessFields(settings),
    notes: settings.default_notes,
    terms: settings.payment_terms,
    template: settings.template,
    tax_label: settings.tax_label,
  };
}

/** A stored document as a working copy: every column travels along, the lists stay behind. */
export function documentFromStored(
  stored: InvoiceRow & { items?: unknown; payments?: unknown },
): EditorDoc {
  const {
    items: _items,
    payments: _payments,
    ...row
  } = stored as InvoiceRow & Record<string, unknown>;
  // What the view reads beside the row is not part of a working copy.
  for (const key of ['credit_notes', 'reminders', 'credited_invoice', 'credited']) delete row[key];
  return row as unknown as EditorDoc;
}

export function typeWord(docType: DocType): string {
  if (docType === 'credit_note') return 'credit note';
  return docType === 'quotation' ? 'quotation' : 'invoice';
}

/**
 * What picking a saved item copies into a row. An item priced in another
 * currency than the document's keeps the row's price: the number would mean
 * another amount here, so the user types it.
 */
export function savedItemPatch(
  saved: SavedItemRow,
  currency: string,
): { patch: Partial<ItemInput>; priceKept: boolean } {
  const patch: Partial<ItemInput> = {
    name: saved.name,
    description: saved.description,
    tax_rate: saved.tax_rate,
    discount: saved.discount,
    discount_type: saved.discount_type,
    unit: saved.unit,
    vat_category: saved.vat_category,
    vat_exemption_reason: saved.vat_exemption_reason,
  };
  const priceKept = saved.currency !== '' && saved.currency !== currency;
  if (!priceKept) patch.unit_price = saved.unit_price;
  return { patch, priceKept };
}

/** A working copy for a schedule's template: its own fields, the business as it is now, its next period's dates. */
export function documentFromSchedule(schedule: ScheduleRow, settings: SettingsRow): EditorDoc {
  return {
    ...newDocument(settings, 'invoice', '', undefined, schedule.next_issue_date),
    ...Object.fromEntries(SCHEDULE_TEMPLATE_COLUMNS.map((column) => [column, schedule[column]])),
    client_id: schedule.client_id,
    due_date: addDays(schedule.next_issue_date, schedule.due_days),
    state: schedule.made_state,
  };
}

/**
 * A credit note's working copy: the invoice's client, business, currency and
 * items, dated today, with nothing due. The user lowers or removes items to
 * credit part of it.
 */
export function creditNoteFrom(
  invoice: InvoiceRow & { items?: unknown; payments?: unknown },
  number: string,
  today: string = todayIso(),
): EditorDoc {
  return {
    ...documentFromStored(invoice),
    doc_type: 'credit_note',
    number,
    issue_date: today,
    due_date: '',
    state: 'Sent',
    credit_of: invoice.id,
    converted_to: null,
    // The invoice's payment terms say nothing true of a credit note.
    terms: '',
  };
}

/** Names are kept to a length: the words that would be left out, said before saving rather than lost after. */
export function nameCutHint(name: string): string | undefined {
  const dropped = droppedText(name, NAME_MAX);
  if (!dropped) return undefined;
  const shown = dropped.length > 40 ? `${dropped.slice(0, 40)}…` : dropped;
  return `Only the first ${NAME_MAX} characters are kept: "${shown}" (${dropped.length} characters) will be left out.`;
}

/**
 * A new VAT category for a line: a category that needs a reason gets the
 * usual one unless the line already says something; one that needs none
 * drops it, as the save would.
 */
export function categoryPatch(
  item: Pick<ItemInput, 'vat_exemption_reason'>,
  category: string,
): Pick<ItemInput, 'vat_category' | 'vat_exemption_reason'> {
  if (!needsExemptionReason(category)) return { vat_category: category, vat_exemption_reason: '' };
  const usual = Object.values(DEFAULT_EXEMPTION_REASONS);
  const own = item.vat_exemption_reason !== '' && !usual.includes(item.vat_exemption_reason);
  return {
    vat_category: category,
    vat_exemption_reason: own
      ? item.vat_exemption_reason
      : (DEFAULT_EXEMPTION_REASONS[category] ?? ''),
  };
}

/**
 * A word when a line's category and tax rate disagree. Not a refusal: the
 * document saves as it is, and only its e-invoice is held back.
 */
export function categoryHint(category: string, taxRate: NumericInput): string {
  const rate = Number(taxRate) || 0;
  if (category === 'S' && rate === 0) return 'Standard rate needs a tax above 0%.';
  if (category !== '' && category !== 'S' && rate !== 0)
    return 'This category is charged at 0% tax.';
  return '';
}
