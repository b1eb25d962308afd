import { describe, expect, it } from 'vitest';
import { COUNTRIES, countryName } from './countries';
import {
  checkParty,
  compactIban,
  groupIban,
  ibanValid,
  storedExemptionReason,
} from './partyDetails';
import { storedItem } from './documents';

describe('IBAN', () => {
  it.each<[string, boolean]>([
    ['DE89 3704 0044 0532 0130 00', true],
    ['de89370400440532013000', true],
    ['GB82 WEST 1234 5698 7654 32', true],
    ['FR14 2004 1010 0505 0001 3M02 606', true],
    ['NL91 ABNA 0417 1643 00', true],
    // One digit mistyped, two digits swapped, check digits changed.
    ['DE89 3704 0044 0532 0130 01', false],
    ['DE89 3704 0044 0532 0103 00', false],
    ['DE88 3704 0044 0532 0130 00', false],
    ['GB82 WEST 1234 5698 7654 3', false],
    ['DE89-3704-0044-0532-0130-00', false],
    ['8937 0400 4405 3201 3000', false],
    ['DE', false],
  ])('%s is %s', (typed, good) => {
    expect(ibanValid(compactIban(typed))).toBe(good);
  });

  it('is shown in groups of four', () => {
    expect(groupIban('de89370400440532013000')).toBe('DE89 3704 0044 0532 0130 00');
    expect(groupIban('NL91ABNA0417164300')).toBe('NL91 ABNA 0417 1643 00');
  });
});

describe('countries', () => {
  it('hold every ISO code once, each with an English name', () => {
    const codes = COUNTRIES.map((c) => c.code);
    expect(new Set(codes).size).toBe(249);
    expect(codes.every((c) => /^[A-Z]{2}$/.test(c))).toBe(true);
    expect([
      countryName('DE'),
      countryName('PL'),
      countryName('GR'),
      countryName('XX'),
      countryName(''),
    ]).toEqual(['Germany', 'Poland', 'Greece', '', '']);
  });
});

describe('checked details', () => {
  const FIELDS = [
    'street',
    'post_code',
    'city',
    'country',
    'vat_id',
    'electronic_address',
    'iban',
    'bic',
    'account_name',
  ] as const;
  const check = (record: Record<string, unknown>) => checkParty(record, FIELDS, 'Business');

  it('are stored in one form: codes upper case and compact, texts trimmed', () => {
    expect(
      check({
        street: ' Hauptstraße 5 ',
        post_code: ' 10115',
        city: 'Berlin ',
        country: 'de',
        vat_id: 'de 123.456-789',
        electronic_address: ' billing@studio.de ',
        iban: 'de89 3704 0044 0532 0130 00',
        bic: ' deutdeff ',
        account_name: ' Studio GmbH',
      }),
    ).toEqual({
      street: 'Hauptstraße 5',
      post_code: '10115',
      city: 'Berlin',
      country: 'DE',
      vat_id: 'DE123456789',
      electronic_address: 'billing@studio.de',
      iban: 'DE89370400440532013000',
      bic: 'DEUTDEFF',
      account_name: 'Studio GmbH',
    });
    expect(Object.values(check({})).every((v) => v === '')).toBe(true);
  });

  it.each<[Record<string, unknown>, string, string]>([
    [{ country: 'Germany' }, 'Please choose a country from the list.', 'country'],
    [{ country: 'XX' }, 'Please choose a country from the list.', 'country'],
    // Greece's VAT numbers start with EL, which is no country code.
    [{ country: 'EL' }, 'Please choose a country from the list.', 'country'],
    [
      { vat_id: '123456789' },
      "Business VAT number must start with its country's two letters, such as DE123456789.",
      'vat_id',
    ],
    [
      { vat_id: 'DE 123/456' },
      "Business VAT number must start with its country's two letters, such as DE123456789.",
      'vat_id',
    ],
    [
      { vat_id: `DE${'1'.repeat(29)}` },
      "Business VAT number must start with its country's two letters, such as DE123456789.",
      'vat_id',
    ],
    [
      { electronic_address: 'billing@studio' },
      'Business electronic address is not a valid e-mail address.',
      'electronic_address',
    ],
    [
      { iban: 'DE89 3704 0044 0532 0130 01' },
      'IBAN is not valid. Please check it for a typing error.',
      'iban',
    ],
    [
      { iban: `DE89370400440532013000${'0'.repeat(20)}` },
      'IBAN is not valid. Please check it for a typing error.',
      'iban',
    ],
    [{ bic: 'DEUTDEF' }, 'BIC must have 8 or 11 letters and digits, such as DEUTDEFF.', 'bic'],
    [{ bic: 'DEUTDEFF5001' }, 'BIC must have 8 or 11 letters and digits, such as DEUTDEFF.', 'bic'],
    [{ bic: '1EUTDEFF' }, 'BIC must have 8 or 11 letters and digits, such as DEUTDEFF.', 'bic'],
  ])('refuse %j', (record, message, field) => {
    expect(() => check(record)).toThrow(expect.objectContaining({ message, field }));
  });

  it('accept the longer shapes', () => {
    expect(
      check({
        bic: 'DEUTDEFF500',
        vat_id: 'ELa094014201',
        iban: 'MT84 MALT 0110 0001 2345 MTLC AST0 01S',
      }),
    ).toMatchObject({
      bic: 'DEUTDEFF500',
      vat_id: 'ELA094014201',
      iban: 'MT84MALT011000012345MTLCAST001S',
    });
  });
});

describe('exemption reasons', () => {
  it.each<[string, string]>([
    ['E', 'Medical care'],
    ['AE', 'Medical care'],
    ['K', 'Medical care'],
    ['G', 'Medical care'],
    ['O', 'Medical care'],
    ['S', ''],
    ['Z', ''],
    ['', ''],
  ])('category %s keeps %j', (category, kept) => {
    expect(storedExemptionReason(category, ' Medical care ')).toBe(kept);
    expect(
      storedItem({ name: 'x', vat_category: category, vat_exemption_reason: 'Medical care' })
        .vat_exemption_reason,
    ).toBe(kept);
  });

  it('leave an unknown category and unit empty', () => {
    expect(
      storedItem({ name: 'x', vat_category: 'X', unit: 'year', vat_exemption_reason: 'Why' }),
    ).toMatchObject({
      vat_category: '',
      unit: '',
      vat_exemption_reason: '',
    });
  });
});
