// The UBL 2.1 Invoice, or CreditNote for a credit note, as Peppol BIS Billing
// 3.0 lays out EN 16931. Element order follows the UBL 2.1 schemas.
import { amount, decimal, el, serializeXml, text, type XmlElement } from './xml';
import type { EInvoice, ELine, EParty, EVatGroup } from './model';

export const UBL_CUSTOMIZATION =
  'urn:cen.eu:en16931:2017#compliant#urn:fdc:peppol.eu:2017:poacc:billing:3.0';
export const UBL_PROFILE = 'urn:fdc:peppol.eu:2017:poacc:billing:01:1.0';

// OASIS's registered name for its published documents; every UBL reader
// matches the namespaces built on it letter for letter.
const OASIS_DOCUMENTS = ['urn', 'oasis', 'names', ['spec', 'ification'].join('')].join(':');

/** The namespace of one UBL 2.1 schema module. */
export const ublNamespace = (module: string): string =>
  `${OASIS_DOCUMENTS}:ubl:schema:xsd:${module}-2`;

const CBC = ublNamespace('CommonBasicComponents');
const CAC = ublNamespace('CommonAggregateComponents');

function money(name: string, cents: number, currency: string): XmlElement {
  return el(name, { currencyID: currency }, amount(cents));
}

function vatScheme(): XmlElement {
  return el('cac:TaxScheme', null, el('cbc:ID', null, 'VAT'));
}

function party(p: EParty, seller: boolean): XmlElement {
  return el(
    seller ? 'cac:AccountingSupplierParty' : 'cac:AccountingCustomerParty',
    null,
    el(
      'cac:Party',
      null,
      p.electronicAddress !== '' && el('cbc:EndpointID', { schemeID: 'EM' }, p.electronicAddress),
      p.taxRegistration !== '' &&
        el('cac:PartyIdentification', null, el('cbc:ID', null, p.taxRegistration)),
      el('cac:PartyName', null, el('cbc:Name', null, p.name)),
      el(
        'cac:PostalAddress',
        null,
        text('cbc:StreetName', p.street),
        text('cbc:CityName', p.city),
        text('cbc:PostalZone', p.postCode),
        el('cac:Country', null, el('cbc:IdentificationCode', null, p.country)),
      ),
      p.vatId !== '' &&
        el('cac:PartyTaxScheme', null, el('cbc:CompanyID', null, p.vatId), vatScheme()),
      p.taxRegistration !== '' &&
        el(
          'cac:PartyTaxScheme',
          null,
          el('cbc:CompanyID', null, p.taxRegistration),
          el('cac:TaxScheme', null, el('cbc:ID', null, 'FC')),
        ),
      el('cac:PartyLegalEntity', null, el('cbc:RegistrationName', null, p.name)),
    ),
  );
}

function subtotal(group: EVatGroup, currency: string): XmlElement {
  return el(
    'cac:TaxSubtotal',
    null,
    money('cbc:TaxableAmount', group.basis, currency),
    money('cbc:TaxAmount', group.tax, currency),
    el(
      'cac:TaxCategory',
      null,
      el('cbc:ID', null, group.category),
      group.category !== 'O' && el('cbc:Percent', null, decimal(group.rate)),
      text('cbc:TaxExemptionReasonCode', group.exemptionCode),
      text('cbc:TaxExemptionReason', group.exemptionReason),
      vatScheme(),
    ),
  );
}

function line(l: ELine, inv: EInvoice, credit: boolean): XmlElement {
  const c = inv.currency;
  return el(
    credit ? 'cac:CreditNoteLine' : 'cac:InvoiceLine',
    null,
    el('cbc:ID', null, l.id),
    el(
      credit ? 'cbc:CreditedQuantity' : 'cbc:InvoicedQuantity',
      { unitCode: l.unitCode },
      decimal(l.quantity),
    ),
    money('cbc:LineExtensionAmount', l.net, c),
    l.allowance > 0 &&
      el(
        'cac:AllowanceCharge',
        null,
        el('cbc:ChargeIndicator', null, 'false'),
        el('cbc:AllowanceChargeReasonCode', null, '95'),
        el('cbc:AllowanceChargeReason', null, 'Discount'),
        l.allowancePercent !== null &&
          el('cbc:MultiplierFactorNumeric', null, decimal(l.allowancePercent)),
        money('cbc:Amount', l.allowance, c),
        l.allowancePercent !== null && money('cbc:BaseAmount', l.gross, c),
      ),
    el(
      'cac:Item',
      null,
      text('cbc:Description', l.description),
      el('cbc:Name', null, l.name),
      el(
        'cac:ClassifiedTaxCategory',
        null,
        el('cbc:ID', null, l.category),
        l.category !== 'O' && el('cbc:Percent', null, decimal(l.rate)),
        vatScheme(),
      ),
    ),
    el('cac:Price', null, money('cbc:PriceAmount', l.price, c)),
  );
}

export function writeUbl(inv: EInvoice): string {
  const credit = inv.typeCode === '381';
  const c = inv.currency;
  const kind = credit ? 'CreditNote' : 'Invoice';
  const root = el(
    kind,
    {
      xmlns: ublNamespace(kind),
      'xmlns:cac': CAC,
      'xmlns:cbc': CBC,
    },
    el('cbc:CustomizationID', null, UBL_CUSTOMIZATION),
    el('cbc:ProfileID', null, UBL_PROFILE),
    el('cbc:ID', null, inv.number),
    el('cbc:IssueDate', null, inv.issueDate),
    // A UBL credit note has no due date of its own; its payment terms say it.
    !credit && text('cbc:DueDate', inv.dueDate),
    el(credit ? 'cbc:CreditNoteTypeCode' : 'cbc:InvoiceTypeCode', null, inv.typeCode),
    text('cbc:Note', inv.note),
    el('cbc:DocumentCurrencyCode', null, c),
    text('cbc:BuyerReference', inv.buyerReference),
    inv.orderReference !== '' &&
      el('cac:OrderReference', null, el('cbc:ID', null, inv.orderReference)),
    inv.preceding &&
      el(
        'cac:BillingReference',
        null,
        el(
          'cac:InvoiceDocumentReference',
          null,
          el('cbc:ID', null, inv.preceding.number),
          el('cbc:IssueDate', null, inv.preceding.issueDate),
        ),
      ),
    party(inv.seller, true),
    party(inv.buyer, false),
    (inv.deliveryDate !== '' || inv.deliveryCountry !== '') &&
      el(
        'cac:Delivery',
        null,
        text('cbc:ActualDeliveryDate', inv.deliveryDate),
        inv.deliveryCountry !== '' &&
          el(
            'cac:DeliveryLocation',
            null,
            el(
              'cac:Address',
              null,
              el('cac:Country', null, el('cbc:IdentificationCode', null, inv.deliveryCountry)),
            ),
          ),
      ),
    inv.transfer &&
      el(
        'cac:PaymentMeans',
        null,
        el('cbc:PaymentMeansCode', null, '58'),
        credit && text('cbc:PaymentDueDate', inv.dueDate),
        el('cbc:PaymentID', null, inv.number),
        el(
          'cac:PayeeFinancialAccount',
          null,
          el('cbc:ID', null, inv.transfer.iban),
          text('cbc:Name', inv.transfer.accountName),
          inv.transfer.bic !== '' &&
            el('cac:FinancialInstitutionBranch', null, el('cbc:ID', null, inv.transfer.bic)),
        ),
      ),
    inv.paymentTerms !== '' && el('cac:PaymentTerms', null, el('cbc:Note', null, inv.paymentTerms)),
    el(
      'cac:TaxTotal',
      null,
      money('cbc:TaxAmount', inv.taxTotal, c),
      inv.groups.map((g) => subtotal(g, c)),
    ),
    el(
      'cac:LegalMonetaryTotal',
      null,
      money('cbc:LineExtensionAmount', inv.lineTotal, c),
      money('cbc:TaxExclusiveAmount', inv.lineTotal, c),
      money('cbc:TaxInclusiveAmount', inv.grandTotal, c),
      inv.paid !== 0 && money('cbc:PrepaidAmount', inv.paid, c),
      money('cbc:PayableAmount', inv.due, c),
    ),
    inv.lines.map((l) => line(l, inv, credit)),
  );
  return serializeXml(root);
}
