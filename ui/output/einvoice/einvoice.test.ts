// E-invoices made from a table of documents, run through the official EN 16931
// validation artefacts; and the checks that refuse what would fail them.
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, describe, expect, it } from 'vitest';
import { einvoiceSampleDoc } from '../fixtures';
import type { InvoiceDoc } from '../../core/types';
import { buildEInvoice, groupTaxByRate } from './model';
import { einvoiceFile } from './index';
import { validateFile } from './validator';

const dir = mkdtempSync(join(tmpdir(), 'tarvelo-einvoice-'));
afterAll(() => rmSync(dir, { recursive: true, force: true }));

async function validate(
  syntax: 'cii' | 'ubl',
  xml: string,
  name: string,
): Promise<{ ok: boolean; output: string }> {
  const file = join(dir, `${name}.${syntax}.xml`);
  writeFileSync(file, xml);
  return validateFile(syntax, file);
}

const euDoc = einvoiceSampleDoc;

const CASES: { name: string; doc: InvoiceDoc }[] = [
  {
    name: 'one rate',
    doc: euDoc({}, [
      { name: 'Design work', quantity: 12.5, unit: 'hour', unit_price: 80, tax_rate: 19 },
    ]),
  },
  {
    name: 'several rates with both kinds of line discount',
    doc: euDoc({}, [
      {
        name: 'Brochure',
        quantity: 3,
        unit: 'piece',
        unit_price: 33.33,
        discount: 12.5,
        discount_type: 'percent',
        tax_rate: 19,
      },
      {
        name: 'Book',
        quantity: 7,
        unit_price: 14.99,
        discount: 5,
        discount_type: 'amount',
        tax_rate: 7,
      },
      { name: 'Retainer', quantity: 1, unit: 'month', unit_price: 999.99, tax_rate: 19 },
      {
        name: 'Workshop',
        quantity: 2,
        unit: 'day',
        unit_price: 640.5,
        discount: 100,
        discount_type: 'percent',
        tax_rate: 7,
      },
    ]),
  },
  {
    name: 'a zero-rated and an exempt line',
    doc: euDoc({}, [
      { name: 'Consulting', quantity: 1, unit_price: 500, tax_rate: 19 },
      { name: 'Printed matter', quantity: 4, unit: 'item', unit_price: 9.95, vat_category: 'Z' },
      {
        name: 'Training course',
        quantity: 1,
        unit_price: 300,
        vat_category: 'E',
        vat_exemption_reason: 'Exempt under § 4 Nr. 21 UStG',
      },
    ]),
  },
  {
    name: 'reverse charge',
    doc: euDoc({}, [
      { name: 'Software licence', quantity: 2, unit_price: 1200, vat_category: 'AE' },
    ]),
  },
  {
    name: 'intra-community supply',
    doc: euDoc({}, [
      { name: 'Printed posters', quantity: 50, unit: 'piece', unit_price: 3.2, vat_category: 'K' },
    ]),
  },
  {
    name: 'paid in full',
    doc: euDoc({ amount_paid: 1190 }, [
      { name: 'Audit', quantity: 1, unit_price: 1000, tax_rate: 19 },
    ]),
  },
  {
    name: 'part-paid, no bank account, tax number only',
    doc: euDoc({ amount_paid: 400.01, biz_iban: '', biz_vat_id: '', biz_tax_id: '12/345/67890' }, [
      { name: 'Audit', quantity: 1, unit_price: 1000, tax_rate: 19 },
    ]),
  },
  {
    name: 'non-Latin names and addresses',
    doc: euDoc(
      {
        biz_name: 'Wydawnictwo Łódź Sp. z o.o.',
        biz_city: 'Łódź',
        biz_country: 'PL',
        biz_vat_id: 'PL1234567890',
        client_company: 'Εκδόσεις Αθήνα Α.Ε.',
        client_street: 'Οδός Ερμού 12',
        client_city: 'Αθήνα',
        client_country: 'GR',
        client_vat_id: 'EL123456789',
        biz_iban: '',
      },
      [
        {
          name: 'Перевод: Москва',
          description: 'Übersetzung <Kapitel 1 & 2>',
          quantity: 1,
          unit_price: 250,
          tax_rate: 23,
        },
      ],
    ),
  },
  {
    name: 'credit note',
    doc: euDoc(
      {
        doc_type: 'credit_note',
        number: 'CN-0002',
        // As the editor saves one: no due date, no terms of its own.
        due_date: '',
        terms: '',
        credit_of: 'inv-1',
        credited_invoice: {
          id: 'inv-1',
          number: 'INV-0007',
          issue_date: '2025-03-01',
          grand_total: 952,
        },
      },
      [{ name: 'Returned hours', quantity: 10, unit: 'hour', unit_price: 80, tax_rate: 19 }],
    ),
  },
];

describe('e-invoices pass the EN 16931 rules', () => {
  it.each(CASES)(
    '$name',
    async ({ name, doc }) => {
      for (const syntax of ['cii', 'ubl'] as const) {
        const file = einvoiceFile(doc, syntax);
        if (!file.ok) throw new Error(`refused: ${file.problems.join(' ')}`);
        const result = await validate(syntax, file.xml, name.replace(/\W+/g, '-'));
        expect(result.ok, `${syntax}:\n${result.output}`).toBe(true);
      }
    },
    120000,
  );
});

describe('e-invoice figures', () => {
  it('carry the document totals and the tax per line, summed per rate', () => {
    const doc = CASES[1]!.doc;
    const built = buildEInvoice(doc);
    if (!built.ok) throw new Error(built.problems.join(' '));
    const inv = built.invoice;
    expect(inv.lineTotal).toBe(Math.round((doc.subtotal - doc.discount_total) * 100));
    expect(inv.taxTotal).toBe(Math.round(doc.tax_total * 100));
    expect(inv.grandTotal).toBe(Math.round(doc.grand_total * 100));
    // 19%: 3 x 33.33 = 99.99 less 12.5% (12.50) = 87.49 -> 16.62; 999.99 -> 190.00
    expect(inv.groups.map((g) => [g.category, g.rate, g.basis, g.tax])).toEqual([
      ['S', 19, 87_49 + 999_99, 16_62 + 190_00],
      ['S', 7, 99_93, 7_00],
    ]);
    expect(inv.lines.map((l) => [l.allowance, l.allowancePercent])).toEqual([
      [12_50, 12.5],
      [5_00, null],
      [0, null],
      [128_100, 100],
    ]);
  });

  it('writes every text escaped and the paid amount and amount due', () => {
    const file = einvoiceFile(CASES[6]!.doc, 'cii');
    if (!file.ok) throw new Error(file.problems.join(' '));
    expect(file.xml).toContain('PO-88 &lt;urgent&gt; &amp; &quot;soon&quot;');
    expect(file.xml).toContain('<ram:TotalPrepaidAmount>400.01</ram:TotalPrepaidAmount>');
    expect(file.xml).toContain('<ram:DuePayableAmount>789.99</ram:DuePayableAmount>');
    expect(file.xml).toContain('<ram:ID schemeID="FC">12/345/67890</ram:ID>');
  });
});

describe('the checks refuse what the rules would', () => {
  const good = CASES[0]!.doc;
  const line = { name: 'Work', quantity: 1, unit_price: 100 };
  it.each([
    [
      'a missing client country',
      euDoc({ client_country: '' }, [{ ...line, tax_rate: 19 }]),
      "Add the client's country.",
    ],
    [
      'a missing business country',
      euDoc({ biz_country: '' }, [{ ...line, tax_rate: 19 }]),
      'Add your business country.',
    ],
    [
      'reverse charge without the buyer VAT number',
      euDoc({ client_vat_id: '' }, [{ ...line, vat_category: 'AE' }]),
      "Reverse charge needs the client's VAT number.",
    ],
    [
      'standard rate at 0%',
      euDoc({}, [{ ...line, vat_category: 'S' }]),
      'Line 1: a standard-rate line needs a tax rate above 0%.',
    ],
    // The rules round a group's rate to a whole percent, then want no tax at 0%.
    [
      'standard rate of 0.4%',
      euDoc({}, [{ ...line, vat_category: 'S', tax_rate: 0.4 }]),
      'Line 1: a standard-rate line needs a tax rate of at least 0.5%.',
    ],
    // The file writes six decimals: this rate is written as 0.
    [
      'standard rate written as 0%',
      euDoc({}, [{ ...line, tax_rate: 1e-7 }]),
      'Line 1: a standard-rate line needs a tax rate above 0%.',
    ],
    [
      'exempt without a reason',
      euDoc({}, [{ ...line, vat_category: 'E' }]),
      'Line 1: add the reason the line is exempt from VAT.',
    ],
    [
      'zero-rated with a rate',
      euDoc({}, [{ ...line, vat_category: 'Z', tax_rate: 5 }]),
      'Line 1: zero-rated lines need a 0% tax rate.',
    ],
    [
      'no seller VAT number',
      euDoc({ biz_vat_id: '', biz_tax_id: '' }, [{ ...line, tax_rate: 19 }]),
      'Add your VAT number.',
    ],
    [
      'a VAT number without its country',
      euDoc({ client_vat_id: '303265045' }, [{ ...line, tax_rate: 19 }]),
      "The client's VAT number needs its country prefix, such as FR12345678901.",
    ],
    [
      'outside the scope mixed with taxed lines',
      euDoc({}, [
        { ...line, tax_rate: 19 },
        { ...line, vat_category: 'O' },
      ]),
      'Lines outside the scope of VAT cannot share a document with other VAT categories.',
    ],
    ['a quotation', { ...good, doc_type: 'quotation' as const }, 'Quotations get no e-invoice.'],
    [
      'a draft',
      { ...good, state: 'Draft' as const },
      'Issue the document first: drafts get no e-invoice.',
    ],
  ])('%s', (_name, doc, problem) => {
    const built = buildEInvoice(doc);
    expect(built.ok ? [] : built.problems).toContain(problem);
  });

  it.each([
    [50_000, 19, 9_500],
    [33_333, 19, 6_333],
    // 34.5 cents: half up, where the float product 1500 x 2.3 / 100 gives 34.
    [1_500, 2.3, 35],
    [1, 50, 1],
    [123_456_789_012, 21.5, 26_543_209_638],
  ])('computes the tax of %d cents at %d%% as the rules do: %d cents', (basis, rate, tax) => {
    expect(groupTaxByRate(basis, rate)).toBe(tax);
  });

  it('refuses a rate group whose per-line rounding drifts a whole unit from the rate', () => {
    // 250 lines of 0.02 at 25%: each line's tax of 0.005 rounds up to 0.01, so
    // the lines' 2.50 stands 1.25 from 25% of the group's 5.00.
    const many = Array.from({ length: 250 }, () => ({
      name: 'Stamp',
      quantity: 1,
      unit_price: 0.02,
      tax_rate: 25,
    }));
    const built = buildEInvoice(euDoc({}, many));
    expect(built.ok).toBe(false);
  });
});
