// Builds one large account the way the services would have left it after years
// of use: the account and its settings through the real services, then clients,
// documents, items and payments as bulk batches of the rows those services
// write (cleaned texts, totals from documentTotals, amount_paid equal to the
// rounded sum of each invoice's payments, numbers that follow the counters).
import type { Sql } from '../../ui/platform/types';
import { AuthService } from '../../ui/core/auth';
import { DataService } from '../../ui/core/dataService';
import { CURRENCIES, documentTotals, PAYMENT_METHODS, roundMoney } from '../../ui/core/money';
import { addDays } from '../../ui/core/dates';
import { cleanText } from '../../ui/core/text';
import { BLANK_DOCUMENT_PARTIES, blankParts } from '../../ui/core/partyDetails';
import { insertStatement, type Statement } from '../../ui/core/statements';
import type {
  ClientRow,
  DocType,
  InvoiceItemRow,
  InvoiceRow,
  PaymentRow,
} from '../../ui/core/types';
import type { DocumentInput } from '../../ui/core/documents';
import { countsSummingTo, SeededRandom } from './random';

export interface AccountSize {
  documents: number;
  items: number;
  payments: number;
  clients: number;
}

export const LARGE_ACCOUNT: AccountSize = {
  documents: 10000,
  items: 50000,
  payments: 20000,
  clients: 500,
};

/** The large account with every count multiplied by `scale` (at least 1 of each). */
export function scaledSize(scale: number): AccountSize {
  const n = (x: number) => Math.max(1, Math.round(x * scale));
  return {
    documents: n(LARGE_ACCOUNT.documents),
    items: n(LARGE_ACCOUNT.items),
    payments: n(LARGE_ACCOUNT.payments),
    clients: n(LARGE_ACCOUNT.clients),
  };
}

export interface GenerateOptions {
  seed?: number;
  size?: AccountSize;
  email?: string;
  password?: string;
  /** Statements per batch request; the server caps a request body at 64 MiB. */
  batchSize?: number;
}

export interface GeneratedAccount {
  userId: string;
  email: string;
  password: string;
  counts: {
    clients: number;
    invoices: number;
    quotations: number;
    items: number;
    payments: number;
  };
  /** Ids of a few documents, for benchmarks that read single documents. */
  sampleDocumentIds: string[];
}

const FIRST = [
  'Ann',
  'Bilal',
  'Chloé',
  'Daniel',
  'Emma',
  'Farah',
  'George',
  'Hana',
  'Imran',
  'José',
  'Kate',
  'Łukasz',
  'Maya',
  'Noah',
  'Olivia',
  'Priya',
  'Rahul',
  'Sara',
  'Tom',
  'Zoë',
];
const LAST = [
  'Lee',
  'Khan',
  'Martin',
  'Smith',
  'Müller',
  'Garcia',
  'Ahmed',
  'Brown',
  'Nowak',
  'Rossi',
  'Patel',
  'Silva',
  'Chen',
  'Okafor',
  'Dubois',
];
const COMPANY = [
  '',
  '',
  'Northwind Ltd',
  'Blue Harbor LLC',
  'Pixel & Co',
  'Greenleaf Media',
  'Atlas Trading FZE',
  'Kestrel Digital',
  'Orchard Studio',
  'Summit Partners',
];
const STREETS = [
  'High Street',
  'Market Road',
  'Mall Road',
  'Sheikh Zayed Road',
  'Rue de Rivoli',
  'King Street',
  'Baker Street',
  'Canal Walk',
];
const CITIES = [
  'London',
  'Lahore',
  'Dubai',
  'Paris',
  'Toronto',
  'Sydney',
  'Mumbai',
  'Dhaka',
  'Riyadh',
  'Berlin',
];
const SERVICES: readonly (readonly [string, string, number, number])[] = [
  // name, description, lowest and highest unit price
  ['Website design', 'Responsive layout, five pages', 300, 2500],
  ['Logo design', 'Three concepts, two revisions', 80, 600],
  ['SEO audit', 'Technical and on-page review', 150, 900],
  ['Guest post', 'Article on a partner blog with one link', 40, 400],
  ['Hosting (12 months)', '', 60, 300],
  ['Consulting', 'Hourly rate', 25, 180],
  ['Copywriting', 'Per 1,000 words', 30, 250],
  ['Maintenance', 'Monthly retainer', 100, 800],
  ['Content writing', 'Blog article, researched', 20, 200],
  ['Photography', 'Half-day shoot, edited set', 200, 1200],
];
const CURRENCY_WEIGHTS: readonly (readonly [string, number])[] = [
  ['USD', 40],
  ['EUR', 15],
  ['GBP', 15],
  ['PKR', 8],
  ['INR', 8],
  ['AED', 4],
  ['CAD', 4],
  ['AUD', 3],
  ['SAR', 2],
  ['BDT', 1],
];

/** 2023-01-01 plus up to about four years, as YYYY-MM-DD. */
function dateFrom(day: number): string {
  return addDays('2023-01-01', day);
}

function stamp(date: string, secondOfDay: number, ms: number): string {
  const h = Math.floor(secondOfDay / 3600) % 24;
  const m = Math.floor(secondOfDay / 60) % 60;
  const s = secondOfDay % 60;
  const p = (n: number, w = 2) => String(n).padStart(w, '0');
  return `${date}T${p(h)}:${p(m)}:${p(s)}.${p(ms, 3)}Z`;
}

function number(prefix: string, counter: number): string {
  return `${prefix}${String(counter).padStart(4, '0')}`;
}

/** Splits whole cents into `k` positive parts of uneven size. */
function splitCents(rng: SeededRandom, cents: number, k: number): number[] {
  const weights = Array.from({ length: k }, () => 1 + rng.next());
  const sum = weights.reduce((a, b) => a + b, 0);
  const parts = weights.map((w) => Math.max(1, Math.floor((cents * w) / sum)));
  parts[k - 1] = cents - parts.slice(0, k - 1).reduce((a, b) => a + b, 0);
  return parts;
}

async function sendInBatches(sql: Sql, statements: Statement[], batchSize: number): Promise<void> {
  for (let i = 0; i < statements.length; i += batchSize) {
    await sql.batch(statements.slice(i, i + batchSize));
  }
}

/** The optional e-invoice columns, left at their defaults as a form left blank saves them. */
const NO_CLIENT_EXTRAS = { ...blankParts(''), buyer_reference: '' };
const NO_DOCUMENT_EXTRAS = { credit_of: null, ...BLANK_DOCUMENT_PARTIES };

/** Makes the account on an already migrated database and fills it. */
export async function generateAccount(
  sql: Sql,
  options: GenerateOptions = {},
): Promise<GeneratedAccount> {
  const size = options.size ?? LARGE_ACCOUNT;
  const rng = new SeededRandom(options.seed ?? 1);
  const email = options.email ?? 'bench.owner@example.com';
  const password = options.password ?? 'bench-password-1';
  const batchSize = options.batchSize ?? 4000;

  const { user } = await new AuthService(sql).register('Bench Owner', email, password);
  const repo = new DataService(sql, user.id);
  const business = {
    business_name: 'Kestrel Web Studio',
    address: '14 Canal Walk\nManchester M1 3AB',
    email: 'billing@kestrel.example.com',
    phone: '+44 161 555 0142',
    website: 'https://kestrel.example.com',
    tax_id: 'GB 123 4567 89',
    default_notes: 'Thank you for your business.',
    payment_terms: 'Payment is due within 14 days of the invoice date.',
  };
  await repo.saveSettings(business);

  // Clients, each with a usual currency.
  const clients: ClientRow[] = [];
  const clientCurrency: string[] = [];
  for (let i = 0; i < size.clients; i++) {
    const first = rng.pick(FIRST);
    const last = rng.pick(LAST);
    const created = stamp(dateFrom(rng.int(0, 200)), rng.int(28800, 64800), rng.int(0, 999));
    const fields = repo.validateClient({
      name: `${first} ${last}`,
      company: rng.pick(COMPANY),
      email: `${first}.${last}.${i}@example.com`
        .toLowerCase()
        .normalize('NFD')
        .replace(/[^\x21-\x7e]/g, ''),
      address: `${rng.int(1, 240)} ${rng.pick(STREETS)}\n${rng.pick(CITIES)}`,
      phone: `+${rng.int(1, 99)} ${rng.int(100, 999)} ${rng.int(1000000, 9999999)}`,
    });
    clients.push({
      id: rng.uuid(),
      user_id: user.id,
      ...NO_CLIENT_EXTRAS,
      ...fields,
      created_at: created,
      updated_at: created,
    });
    clientCurrency.push(rng.weighted(CURRENCY_WEIGHTS));
  }

  // Documents: kind, client and date first; numbers follow the dates, oldest first.
  const quotationShare = 0.25;
  const drafts = { invoice: 0.05, quotation: 0.1 };
  const plans = Array.from({ length: size.documents }, (_, seq) => ({
    seq,
    docType: (rng.chance(quotationShare) ? 'quotation' : 'invoice') as DocType,
    client: rng.int(0, size.clients - 1),
    day: rng.int(0, 1430),
  }));
  plans.sort((a, b) => a.day - b.day || a.seq - b.seq);
  const itemCounts = countsSummingTo(rng, size.documents, size.items, 1, 12, () =>
    rng.weighted([
      [1, 3],
      [2, 4],
      [3, 5],
      [4, 5],
      [5, 4],
      [6, 3],
      [8, 3],
      [10, 2],
      [12, 1],
    ]),
  );

  const documents: InvoiceRow[] = [];
  const items: InvoiceItemRow[] = [];
  let invoiceNo = 0;
  let quoteNo = 0;
  const templates: readonly (readonly [string, number])[] = [
    ['classic', 6],
    ['modern', 3],
    ['minimal', 1],
  ];
  plans.forEach((plan, index) => {
    const client = clients[plan.client];
    const isQuote = plan.docType === 'quotation';
    const issue = dateFrom(plan.day);
    const currency = rng.chance(0.9) ? clientCurrency[plan.client] : rng.pick(CURRENCIES).code;
    const guestPosts = rng.chance(0.15);
    const lines = Array.from({ length: itemCounts[index] }, () => {
      const [name, description, low, high] = guestPosts ? SERVICES[3] : rng.pick(SERVICES);
      const percent = rng.chance(0.15);
      const unit = roundMoney(rng.int(low * 100, high * 100) / 100);
      const quantity = rng.weighted([
        [1, 8],
        [2, 3],
        [3, 2],
        [0.5, 1],
        [1.5, 1],
        [10, 1],
      ]);
      return {
        name,
        description,
        quantity,
        unit_price: unit,
        discount: percent
          ? rng.pick([5, 10, 15, 20])
          : rng.chance(0.05)
            ? roundMoney(unit * quantity * 0.05)
            : 0,
        discount_type: (percent ? 'percent' : 'amount') as 'percent' | 'amount',
        tax_rate: rng.weighted([
          [0, 5],
          [5, 2],
          [17, 1],
          [20, 2],
        ]),
        target_url: guestPosts
          ? `https://${client.email.split('@')[0].replace(/\./g, '-')}.example.org/`
          : '',
        anchor_text: guestPosts ? rng.pick(['best web studio', 'design agency', 'read more']) : '',
        live_link:
          guestPosts && rng.chance(0.7)
            ? `https://blog.example.net/post-${rng.int(1000, 99999)}`
            : '',
      };
    });
    const input: DocumentInput = {
      doc_type: plan.docType,
      number: isQuote ? number('QT-', ++quoteNo) : number('INV-', ++invoiceNo),
      issue_date: issue,
      due_date: isQuote
        ? rng.chance(0.5)
          ? addDays(issue, 30)
          : ''
        : addDays(issue, rng.pick([7, 14, 30])),
      currency,
      state: rng.chance(isQuote ? drafts.quotation : drafts.invoice) ? 'Draft' : 'Sent',
      client_id: client.id,
      client_name: client.name,
      client_company: client.company,
      client_email: client.email,
      client_address: client.address,
      client_phone: client.phone,
      biz_name: business.business_name,
      biz_address: business.address,
      biz_email: business.email,
      biz_phone: business.phone,
      biz_website: business.website,
      biz_tax_id: business.tax_id,
      notes: business.default_notes,
      terms: business.payment_terms,
      template: rng.weighted(templates),
      tax_label: rng.chance(0.8) ? 'Tax' : 'VAT',
      items: lines,
    };
    // The service's own rules, so no generated document is one a save would refuse.
    repo.validateInvoice(input);
    const created = stamp(issue, rng.int(28800, 64800), index % 1000);
    const id = rng.uuid();
    documents.push({
      id,
      user_id: user.id,
      client_id: client.id,
      doc_type: plan.docType,
      number: input.number as string,
      issue_date: issue,
      due_date: input.due_date as string,
      currency,
      state: input.state as 'Draft' | 'Sent',
      biz_name: cleanText(input.biz_name, 150),
      biz_logo: '',
      biz_address: cleanText(input.biz_address, 500),
      biz_email: cleanText(input.biz_email, 200),
      biz_phone: cleanText(input.biz_phone, 50),
      biz_website: cleanText(input.biz_website, 200),
      biz_tax_id: cleanText(input.biz_tax_id, 60),
      client_name: client.name,
      client_company: client.company,
      client_email: client.email,
      client_address: client.address,
      client_phone: client.phone,
      notes: cleanText(input.notes, 3000),
      terms: cleanText(input.terms, 3000),
      template: input.template as string,
      tax_label: input.tax_label as string,
      ...documentTotals(lines),
      amount_paid: 0,
      converted_to: null,
      created_at: created,
      updated_at: created,
      ...NO_DOCUMENT_EXTRAS,
    });
    lines.forEach((line, position) =>
      items.push({
        id: rng.uuid(),
        invoice_id: id,
        position,
        unit: '',
        vat_category: '',
        vat_exemption_reason: '',
        ...line,
      }),
    );
  });

  // About a third of the issued quotations became an invoice of the same client, issued later.
  const laterInvoices = new Map<string, InvoiceRow[]>();
  for (const doc of documents) {
    if (doc.doc_type !== 'invoice' || !doc.client_id) continue;
    const list = laterInvoices.get(doc.client_id) ?? [];
    list.push(doc);
    laterInvoices.set(doc.client_id, list);
  }
  for (const doc of documents) {
    if (doc.doc_type !== 'quotation' || doc.state === 'Draft' || !rng.chance(0.35)) continue;
    const candidates = (laterInvoices.get(doc.client_id ?? '') ?? []).filter(
      (inv) => inv.issue_date >= doc.issue_date,
    );
    if (candidates.length > 0) doc.converted_to = rng.pick(candidates).id;
  }

  // Payments only on issued invoices; some stay unpaid, most are settled in one or more parts.
  const payable = documents.filter((d) => d.doc_type === 'invoice' && d.state === 'Sent');
  const paymentCounts = countsSummingTo(rng, payable.length, size.payments, 0, 8, () =>
    rng.weighted([
      [0, 2],
      [1, 3],
      [2, 3],
      [3, 2],
      [4, 2],
      [5, 1],
      [6, 1],
      [8, 1],
    ]),
  );
  const payments: PaymentRow[] = [];
  payable.forEach((doc, index) => {
    const k = paymentCounts[index];
    if (k === 0) return;
    const grand = Math.round(doc.grand_total * 100);
    const paid = rng.chance(0.7)
      ? grand
      : Math.max(k, Math.floor(grand * (0.2 + 0.7 * rng.next())));
    splitCents(rng, paid, k).forEach((cents, n) => {
      const date = addDays(doc.issue_date, rng.int(0, 20) + n * rng.int(5, 30));
      payments.push({
        id: rng.uuid(),
        user_id: user.id,
        invoice_id: doc.id,
        amount: cents / 100,
        date,
        method: rng.pick(PAYMENT_METHODS),
        reference: rng.chance(0.6) ? `TX-${rng.int(100000, 999999)}` : '',
        note: rng.chance(0.1) ? 'Part payment' : '',
        is_adjustment: 0,
        is_refund: 0,
        created_at: stamp(date, rng.int(28800, 72000), rng.int(0, 999)),
      });
    });
    doc.amount_paid = paid / 100;
  });

  const statements: Statement[] = [
    ...clients.map((row) => insertStatement('clients', { ...row })),
    ...documents.map((row) => insertStatement('invoices', { ...row })),
    ...items.map((row) => insertStatement('invoice_items', { ...row })),
    ...payments.map((row) => insertStatement('payments', { ...row })),
  ];
  await sendInBatches(sql, statements, batchSize);
  // The counters end one past the last numbers, as takeNextNumber leaves them.
  await repo.saveSettings({ next_invoice_no: invoiceNo + 1, next_quote_no: quoteNo + 1 });

  const step = Math.max(1, Math.floor(documents.length / 50));
  return {
    userId: user.id,
    email,
    password,
    counts: {
      clients: clients.length,
      invoices: invoiceNo,
      quotations: quoteNo,
      items: items.length,
      payments: payments.length,
    },
    sampleDocumentIds: documents.filter((_, i) => i % step === 0).map((d) => d.id),
  };
}

/** Problems found by reading the stored account back; an empty list means it is consistent. */
export async function checkAccount(sql: Sql, userId: string): Promise<string[]> {
  const problems: string[] = [];
  const one = async (label: string, query: string) => {
    const rows = await sql.select<{ n: number }>(query, [userId]);
    if (rows[0].n !== 0) problems.push(`${label}: ${rows[0].n}`);
  };
  await one(
    'invoices whose amount_paid is not the sum of their payments',
    'SELECT COUNT(*) AS n FROM invoices i WHERE i.user_id = ? AND i.amount_paid <> ' +
      '(SELECT ROUND(COALESCE(SUM(p.amount), 0), 2) FROM payments p WHERE p.invoice_id = i.id)',
  );
  await one(
    'documents whose grand_total is not subtotal - discount + tax',
    'SELECT COUNT(*) AS n FROM invoices WHERE user_id = ? AND ' +
      'ROUND(subtotal - discount_total + tax_total, 2) <> ROUND(grand_total, 2)',
  );
  await one(
    'documents without items',
    'SELECT COUNT(*) AS n FROM invoices i WHERE i.user_id = ? AND NOT EXISTS (SELECT 1 FROM invoice_items t WHERE t.invoice_id = i.id)',
  );
  await one(
    'payments on quotations or drafts',
    "SELECT COUNT(*) AS n FROM payments p JOIN invoices i ON i.id = p.invoice_id WHERE p.user_id = ? AND (i.doc_type <> 'invoice' OR i.state = 'Draft')",
  );
  await one(
    'documents paid beyond their total',
    'SELECT COUNT(*) AS n FROM invoices WHERE user_id = ? AND ROUND(amount_paid * 100) > ROUND(grand_total * 100)',
  );
  return problems;
}
