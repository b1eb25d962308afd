// A document read as the European e-invoice standard (EN 16931) sees it: its
// business terms (BT-n) and groups (BG-n), with every amount in whole cents
// taken from the program's own arithmetic, so the file and the PDF agree to the
// cent. The two writers (cii.ts, ubl.ts) only lay this out in their syntax.
//
// Where the two arithmetics meet:
// - line net amount (BT-131) = the line's gross (quantity x price, rounded to
//   the cent) less its discount (BT-136), as lineTotals computes it; the price
//   (BT-146) is the unit price in cents, so quantity x price may differ from
//   BT-131 by the rounding of the product (under half a cent);
// - a percentage discount also carries its percentage (BT-138) and base
//   (BT-137, the line's gross); its amount is the program's rounded one;
// - sum of line net amounts (BT-106) = subtotal - discount_total, and with no
//   document-level allowances or charges (the program has none) it is also the
//   total without VAT (BT-109);
// - VAT per category and rate (BG-23): taxable amount (BT-116) = the sum of its
//   lines' net amounts; tax (BT-117) = the sum of its lines' taxes, each rounded
//   per line; the standard's BR-CO-17 accepts a difference from rate x taxable
//   amount below one currency unit, and a document beyond that is refused;
// - total VAT (BT-110) = tax_total; total with VAT (BT-112) = grand_total;
// - paid amount (BT-113) = amount_paid; amount due (BT-115) = BT-112 - BT-113.
//   Credit notes are documents of their own and are not subtracted here.
import { lineTotals, toCents, toNumber } from '../../core/money';
import { ITEM_UNITS, VAT_CATEGORIES, type ItemUnit, type VatCategory } from '../../core/lineCodes';
import type { InvoiceDoc, InvoiceItemRow } from '../../core/types';
import { decimal } from './xml';

/** UN/ECE Recommendation 20 codes; an empty or unknown unit is a plain unit (C62). */
export const UNIT_CODES: Record<ItemUnit, string> = {
  piece: 'H87',
  hour: 'HUR',
  day: 'DAY',
  month: 'MON',
  item: 'C62',
};

/**
 * Categories that carry no tax need a reason; these have a fixed one the
 * standard's exemption code list (VATEX) names. Exempt lines (E) take the
 * person's own reason instead, as the law behind it differs per country.
 */
const FIXED_EXEMPTIONS: Partial<Record<VatCategory, { code: string; reason: string }>> = {
  AE: { code: 'VATEX-EU-AE', reason: 'Reverse charge' },
  K: { code: 'VATEX-EU-IC', reason: 'Intra-community supply' },
  G: { code: 'VATEX-EU-G', reason: 'Export outside the EU' },
  O: { code: 'VATEX-EU-O', reason: 'Not subject to VAT' },
};

const CATEGORY_WORDS: Record<VatCategory, string> = {
  S: 'standard-rate',
  Z: 'zero-rated',
  E: 'exempt',
  AE: 'reverse-charge',
  K: 'intra-community',
  G: 'export',
  O: 'outside-the-scope',
};

export interface EParty {
  /** BT-27 / BT-44 */
  name: string;
  street: string;
  postCode: string;
  city: string;
  /** ISO 3166-1 alpha-2 (BT-40 / BT-55) */
  country: string;
  /** BT-31 / BT-48 */
  vatId: string;
  /** BT-32: a tax number that is not a VAT identifier (seller only). */
  taxRegistration: string;
  /** BT-34 / BT-49, an e-mail address (scheme EM). */
  electronicAddress: string;
}

export interface ELine {
  /** BT-126 */
  id: string;
  /** BT-153, BT-154 */
  name: string;
  description: string;
  /** BT-129, BT-130 */
  quantity: number;
  unitCode: string;
  /** BT-146, in cents */
  price: number;
  /** quantity x price rounded, the base of a percentage discount (BT-137) */
  gross: number;
  /** BT-136 */
  allowance: number;
  /** BT-138, for a percentage discount only */
  allowancePercent: number | null;
  /** BT-131 */
  net: number;
  tax: number;
  /** BT-151, BT-152 */
  category: VatCategory;
  rate: number;
}

export interface EVatGroup {
  /** BT-118, BT-119 */
  category: VatCategory;
  rate: number;
  /** BT-116, BT-117 */
  basis: number;
  tax: number;
  /** BT-120, BT-121 */
  exemptionReason: string;
  exemptionCode: string;
}

export interface EInvoice {
  /** BT-3: 380 commercial invoice, 381 credit note */
  typeCode: '380' | '381';
  /** BT-1, BT-2 (YYYY-MM-DD), BT-9, BT-5 */
  number: string;
  issueDate: string;
  dueDate: string;
  currency: string;
  /** BT-10, BT-13 */
  buyerReference: string;
  orderReference: string;
  /** BG-3, the invoice a credit note credits */
  preceding: { number: string; issueDate: string } | null;
  /** BT-22 */
  note: string;
  /** BT-20 */
  paymentTerms: string;
  seller: EParty;
  buyer: EParty;
  /** BT-72 and BT-80, given for intra-community supply, which needs them */
  deliveryDate: string;
  deliveryCountry: string;
  /** BG-16/BG-17 credit transfer, when the seller gave an IBAN */
  transfer: { iban: string; bic: string; accountName: string } | null;
  lines: ELine[];
  groups: EVatGroup[];
  /** BT-106 (= BT-109), BT-110, BT-112, BT-113, BT-115 */
  lineTotal: number;
  taxTotal: number;
  grandTotal: number;
  paid: number;
  due: number;
}

export type EInvoiceResult = { ok: true; invoice: EInvoice } | { ok: false; problems: string[] };

const VAT_ID_SHAPE = /^[A-Z]{2}[0-9A-Z+*.]{2,13}$/;

function clean(text: unknown): string {
  return String(text ?? '').trim();
}

function compact(text: string): string {
  return text.replace(/[\s-]/g, '').toUpperCase();
}

/** The category a line states, or the one its rate implies when it states none. */
export function lineCategory(item: Pick<InvoiceItemRow, 'vat_category' | 'tax_rate'>): string {
  const stated = clean(item.vat_category).toUpperCase();
  if (stated !== '') return stated;
  return toNumber(item.tax_rate) > 0 ? 'S' : 'Z';
}

function isCategory(code: string): code is VatCategory {
  return (VAT_CATEGORIES as readonly string[]).includes(code);
}

function unitCode(unit: string): string {
  const u = clean(unit).toLowerCase();
  return (ITEM_UNITS as readonly string[]).includes(u) ? UNIT_CODES[u as ItemUnit] : 'C62';
}

/**
 * The seller's VAT identifier: the field of its own, else the older tax number
 * when it has a VAT identifier's shape (country prefix, then 2 to 13 letters or
 * digits); any other tax number becomes a tax registration (BT-32).
 */
function sellerIds(doc: InvoiceDoc): { vatId: string; taxRegistration: string } {
  const vat = compact(clean(doc.biz_vat_id));
  const old = clean(doc.biz_tax_id);
  if (vat !== '') return { vatId: vat, taxRegistration: '' };
  if (VAT_ID_SHAPE.test(compact(old))) return { vatId: compact(old), taxRegistration: '' };
  return { vatId: '', taxRegistration: old };
}

/** A free-text address on one line, for a party that has no street of its own. */
function oneLine(text: string): string {
  return text
    .split('\n')
    .map((part) => part.trim())
    .filter((part) => part !== '')
    .join(', ');
}

function party(
  name: string,
  street: string,
  postCode: string,
  city: string,
  freeAddress: string,
  country: string,
  vatId: string,
  electronic: string,
): EParty {
  const structured = clean(street) !== '' || clean(postCode) !== '' || clean(city) !== '';
  return {
    name: clean(name),
    street: structured ? clean(street) : oneLine(clean(freeAddress)),
    postCode: clean(postCode),
    city: clean(city),
    country: clean(country).toUpperCase(),
    vatId: compact(clean(vatId)),
    taxRegistration: '',
    electronicAddress: clean(electronic),
  };
}

function buildLines(doc: InvoiceDoc, problems: string[]): ELine[] {
  return doc.items.map((item, i) => {
    const n = i + 1;
    const t = lineTotals(item);
    const code = lineCategory(item);
    // The rate as the file writes it: the rules judge that figure, not ours.
    const rate = Number(decimal(Math.max(0, toNumber(item.tax_rate))));
    if (clean(item.name) === '') problems.push(`Line ${n}: add a name.`);
    let category: VatCategory = 'S';
    if (!isCategory(code)) problems.push(`Line ${n}: choose a VAT category.`);
    else {
      category = code;
      if (category === 'S' && rate === 0)
        problems.push(`Line ${n}: a standard-rate line needs a tax rate above 0%.`);
      // The rules round a group's rate to a whole percent before they ask for
      // tax: below 0.5% they take it as 0% and refuse any tax at all.
      else if (category === 'S' && rate < 0.5)
        problems.push(`Line ${n}: a standard-rate line needs a tax rate of at least 0.5%.`);
      if (category !== 'S' && rate !== 0) {
        problems.push(`Line ${n}: ${CATEGORY_WORDS[category]} lines need a 0% tax rate.`);
      }
      if (category === 'E' && clean(item.vat_exemption_reason) === '') {
        problems.push(`Line ${n}: add the reason the line is exempt from VAT.`);
      }
    }
    const percent = item.discount_type === 'percent' && t.discount > 0;
    return {
      id: String(n),
      name: clean(item.name),
      description: clean(item.description),
      quantity: Math.max(0, toNumber(item.quantity)),
      unitCode: unitCode(item.unit),
      price: toCents(Math.max(0, toNumber(item.unit_price))),
      gross: toCents(t.gross),
      allowance: toCents(t.discount),
      allowancePercent: percent ? Math.min(toNumber(item.discount), 100) : null,
      net: toCents(t.net),
      tax: toCents(t.tax),
      category,
      rate: category === 'S' ? rate : 0,
    };
  });
}

/**
 * A group's tax in cents as the rules compute it from the written rate: the
 * taxable amount times the rate, rounded half up to the cent. In integers, as
 * the rules use exact decimals and a float product can land either side of a
 * half cent.
 */
export function groupTaxByRate(basisCents: number, rate: number): number {
  const millionths = BigInt(Math.round(rate * 1e6));
  const scaled = BigInt(Math.abs(Math.round(basisCents))) * millionths;
  const unit = 100_000_000n;
  return Number((2n * scaled + unit) / (2n * unit));
}

function buildGroups(doc: InvoiceDoc, lines: ELine[], problems: string[]): EVatGroup[] {
  const groups = new Map<string, EVatGroup & { reasons: Set<string> }>();
  lines.forEach((line, i) => {
    const key = `${line.category}|${line.rate}`;
    let group = groups.get(key);
    if (!group) {
      const fixed = FIXED_EXEMPTIONS[line.category];
      group = {
        category: line.category,
        rate: line.rate,
        basis: 0,
        tax: 0,
        exemptionReason: fixed?.reason ?? '',
        exemptionCode: fixed?.code ?? '',
        reasons: new Set(),
      };
      groups.set(key, group);
    }
    group.basis += line.net;
    group.tax += line.tax;
    const reason = clean(doc.items[i]?.vat_exemption_reason);
    if (reason !== '' && line.category !== 'S' && line.category !== 'Z') group.reasons.add(reason);
  });
  return [...groups.values()].map(({ reasons, ...group }) => {
    if (reasons.size > 0) group.exemptionReason = [...reasons].join('; ');
    // The standard accepts tax rounded per line when it stays within one unit of
    // the rate applied to the group's total.
    if (Math.abs(Math.abs(group.tax) - groupTaxByRate(group.basis, group.rate)) > 100) {
      problems.push(
        `The tax of the ${group.rate}% lines, rounded per line, differs from ${group.rate}% of their total by a whole ${doc.currency} or more: split the document.`,
      );
    }
    return group;
  });
}

/** The document as an EN 16931 invoice, or what has to be added first, in plain words. */
export function buildEInvoice(doc: InvoiceDoc): EInvoiceResult {
  const problems: string[] = [];
  if (doc.doc_type === 'quotation')
    return { ok: false, problems: ['Quotations get no e-invoice.'] };
  if (doc.state === 'Draft')
    return { ok: false, problems: ['Issue the document first: drafts get no e-invoice.'] };

  const ids = sellerIds(doc);
  const seller = {
    ...party(
      doc.biz_name,
      doc.biz_street,
      doc.biz_post_code,
      doc.biz_city,
      doc.biz_address,
      doc.biz_country,
      ids.vatId,
      clean(doc.biz_electronic_address) || clean(doc.biz_email),
    ),
    taxRegistration: ids.taxRegistration,
  };
  const buyer = party(
    clean(doc.client_company) || clean(doc.client_name),
    doc.client_street,
    doc.client_post_code,
    doc.client_city,
    doc.client_address,
    doc.client_country,
    doc.client_vat_id,
    clean(doc.client_electronic_address) || clean(doc.client_email),
  );

  if (clean(doc.number) === '') problems.push('Add the document number.');
  if (!/^[A-Z]{3}$/.test(doc.currency))
    problems.push('The currency needs a three-letter code such as EUR.');
  if (seller.name === '') problems.push('Add your business name.');
  if (seller.country === '') problems.push('Add your business country.');
  else if (!/^[A-Z]{2}$/.test(seller.country))
    problems.push('Your business country needs a two-letter code such as DE.');
  if (buyer.name === '') problems.push("Add the client's name.");
  if (buyer.country === '') problems.push("Add the client's country.");
  else if (!/^[A-Z]{2}$/.test(buyer.country))
    problems.push("The client's country needs a two-letter code such as FR.");
  if (seller.vatId !== '' && !VAT_ID_SHAPE.test(seller.vatId)) {
    problems.push('Your VAT number needs its country prefix, such as DE123456789.');
  }
  if (buyer.vatId !== '' && !VAT_ID_SHAPE.test(buyer.vatId)) {
    problems.push("The client's VAT number needs its country prefix, such as FR12345678901.");
  }
  if (doc.items.length === 0) problems.push('Add at least one line.');

  const lines = buildLines(doc, problems);
  const used = new Set(lines.map((line) => line.category));
  const outside = used.has('O');
  if (outside && used.size > 1) {
    problems.push(
      'Lines outside the scope of VAT cannot share a document with other VAT categories.',
    );
  }
  if (!outside && seller.vatId === '' && seller.taxRegistration === '')
    problems.push('Add your VAT number.');
  if ((used.has('K') || used.has('G')) && seller.vatId === '') {
    problems.push(`${used.has('K') ? 'Intra-community supply' : 'Export'} needs your VAT number.`);
  }
  if (used.has('AE') && buyer.vatId === '')
    problems.push("Reverse charge needs the client's VAT number.");
  if (used.has('K') && buyer.vatId === '')
    problems.push("Intra-community supply needs the client's VAT number.");
  const groups = buildGroups(doc, lines, problems);

  const lineTotal = lines.reduce((sum, line) => sum + line.net, 0);
  const taxTotal = lines.reduce((sum, line) => sum + line.tax, 0);
  const grandTotal = lineTotal + taxTotal;
  const paid = toCents(doc.amount_paid);
  const due = grandTotal - paid;
  const credited = doc.doc_type === 'credit_note' ? doc.credited_invoice : null;
  // A credit note has no due date of its own, yet the standard wants a date or
  // terms for any positive amount: say how the credit is settled.
  const terms =
    clean(doc.terms) ||
    (credited && clean(doc.due_date) === ''
      ? `Set against invoice ${credited.number}; any amount already paid beyond its balance is paid back.`
      : '');
  if (due > 0 && clean(doc.due_date) === '' && terms === '')
    problems.push('Add a due date or payment terms.');
  if (problems.length > 0) return { ok: false, problems };

  // Outside the scope of VAT, the standard wants no VAT identifiers at all.
  if (outside) {
    seller.vatId = '';
    buyer.vatId = '';
  }
  const iban = compact(clean(doc.biz_iban));
  return {
    ok: true,
    invoice: {
      typeCode: doc.doc_type === 'credit_note' ? '381' : '380',
      number: clean(doc.number),
      issueDate: doc.issue_date,
      dueDate: clean(doc.due_date),
      currency: doc.currency,
      buyerReference: clean(doc.buyer_reference),
      orderReference: clean(doc.order_reference),
      preceding: credited ? { number: credited.number, issueDate: credited.issue_date } : null,
      note: clean(doc.notes),
      paymentTerms: terms,
      seller,
      buyer,
      // The program keeps no separate delivery date: its documents bill work
      // already done, so the supply is dated on the issue date.
      deliveryDate: used.has('K') ? doc.issue_date : '',
      deliveryCountry: used.has('K') ? buyer.country : '',
      transfer:
        iban === ''
          ? null
          : {
              iban,
              bic: compact(clean(doc.biz_bic)),
              accountName: clean(doc.biz_account_name) || seller.name,
            },
      lines,
      groups,
      lineTotal,
      taxTotal,
      grandTotal,
      paid,
      due,
    },
  };
}
