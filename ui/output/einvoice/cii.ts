// The UN/CEFACT Cross Industry Invoice (D16B) under the EN 16931 guideline: the
// XML a Factur-X / ZUGFeRD PDF carries. Element order follows the D16B schema.
import { amount, decimal, el, serializeXml, text, type XmlElement } from './xml';
import type { EInvoice, ELine, EParty, EVatGroup } from './model';

const NS = {
  'xmlns:rsm': 'urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100',
  'xmlns:ram': 'urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:100',
  'xmlns:qdt': 'urn:un:unece:uncefact:data:standard:QualifiedDataType:100',
  'xmlns:udt': 'urn:un:unece:uncefact:data:standard:UnqualifiedDataType:100',
};

export const CII_GUIDELINE = 'urn:cen.eu:en16931:2017';

/** YYYY-MM-DD as the format 102 date (YYYYMMDD). */
function date102(name: string, ns: 'udt' | 'qdt', iso: string): XmlElement {
  return el(name, null, el(`${ns}:DateTimeString`, { format: '102' }, iso.replace(/-/g, '')));
}

function tradeParty(p: EParty, seller: boolean): XmlElement {
  return el(
    'ram:' + (seller ? 'SellerTradeParty' : 'BuyerTradeParty'),
    null,
    // The tax number doubles as the seller's identifier, which the standard
    // wants when there is no VAT identifier.
    seller && text('ram:ID', p.taxRegistration),
    el('ram:Name', null, p.name),
    el(
      'ram:PostalTradeAddress',
      null,
      text('ram:PostcodeCode', p.postCode),
      text('ram:LineOne', p.street),
      text('ram:CityName', p.city),
      el('ram:CountryID', null, p.country),
    ),
    p.electronicAddress !== '' &&
      el(
        'ram:URIUniversalCommunication',
        null,
        el('ram:URIID', { schemeID: 'EM' }, p.electronicAddress),
      ),
    p.vatId !== '' &&
      el('ram:SpecifiedTaxRegistration', null, el('ram:ID', { schemeID: 'VA' }, p.vatId)),
    p.taxRegistration !== '' &&
      el('ram:SpecifiedTaxRegistration', null, el('ram:ID', { schemeID: 'FC' }, p.taxRegistration)),
  );
}

function lineTax(line: ELine): XmlElement {
  return el(
    'ram:ApplicableTradeTax',
    null,
    el('ram:TypeCode', null, 'VAT'),
    el('ram:CategoryCode', null, line.category),
    line.category !== 'O' && el('ram:RateApplicablePercent', null, decimal(line.rate)),
  );
}

function lineItem(line: ELine): XmlElement {
  return el(
    'ram:IncludedSupplyChainTradeLineItem',
    null,
    el('ram:AssociatedDocumentLineDocument', null, el('ram:LineID', null, line.id)),
    el(
      'ram:SpecifiedTradeProduct',
      null,
      el('ram:Name', null, line.name),
      text('ram:Description', line.description),
    ),
    el(
      'ram:SpecifiedLineTradeAgreement',
      null,
      el('ram:NetPriceProductTradePrice', null, el('ram:ChargeAmount', null, amount(line.price))),
    ),
    el(
      'ram:SpecifiedLineTradeDelivery',
      null,
      el('ram:BilledQuantity', { unitCode: line.unitCode }, decimal(line.quantity)),
    ),
    el(
      'ram:SpecifiedLineTradeSettlement',
      null,
      lineTax(line),
      line.allowance > 0 &&
        el(
          'ram:SpecifiedTradeAllowanceCharge',
          null,
          el('ram:ChargeIndicator', null, el('udt:Indicator', null, 'false')),
          line.allowancePercent !== null &&
            el('ram:CalculationPercent', null, decimal(line.allowancePercent)),
          line.allowancePercent !== null && el('ram:BasisAmount', null, amount(line.gross)),
          el('ram:ActualAmount', null, amount(line.allowance)),
          el('ram:ReasonCode', null, '95'),
          el('ram:Reason', null, 'Discount'),
        ),
      el(
        'ram:SpecifiedTradeSettlementLineMonetarySummation',
        null,
        el('ram:LineTotalAmount', null, amount(line.net)),
      ),
    ),
  );
}

function headerTax(group: EVatGroup): XmlElement {
  return el(
    'ram:ApplicableTradeTax',
    null,
    el('ram:CalculatedAmount', null, amount(group.tax)),
    el('ram:TypeCode', null, 'VAT'),
    text('ram:ExemptionReason', group.exemptionReason),
    el('ram:BasisAmount', null, amount(group.basis)),
    el('ram:CategoryCode', null, group.category),
    text('ram:ExemptionReasonCode', group.exemptionCode),
    group.category !== 'O' && el('ram:RateApplicablePercent', null, decimal(group.rate)),
  );
}

export function writeCii(inv: EInvoice): string {
  const root = el(
    'rsm:CrossIndustryInvoice',
    NS,
    el(
      'rsm:ExchangedDocumentContext',
      null,
      el('ram:GuidelineSpecifiedDocumentContextParameter', null, el('ram:ID', null, CII_GUIDELINE)),
    ),
    el(
      'rsm:ExchangedDocument',
      null,
      el('ram:ID', null, inv.number),
      el('ram:TypeCode', null, inv.typeCode),
      date102('ram:IssueDateTime', 'udt', inv.issueDate),
      inv.note !== '' && el('ram:IncludedNote', null, el('ram:Content', null, inv.note)),
    ),
    el(
      'rsm:SupplyChainTradeTransaction',
      null,
      inv.lines.map(lineItem),
      el(
        'ram:ApplicableHeaderTradeAgreement',
        null,
        text('ram:BuyerReference', inv.buyerReference),
        tradeParty(inv.seller, true),
        tradeParty(inv.buyer, false),
        inv.orderReference !== '' &&
          el(
            'ram:BuyerOrderReferencedDocument',
            null,
            el('ram:IssuerAssignedID', null, inv.orderReference),
          ),
      ),
      el(
        'ram:ApplicableHeaderTradeDelivery',
        null,
        inv.deliveryCountry !== '' &&
          el(
            'ram:ShipToTradeParty',
            null,
            el('ram:PostalTradeAddress', null, el('ram:CountryID', null, inv.deliveryCountry)),
          ),
        inv.deliveryDate !== '' &&
          el(
            'ram:ActualDeliverySupplyChainEvent',
            null,
            date102('ram:OccurrenceDateTime', 'udt', inv.deliveryDate),
          ),
      ),
      el(
        'ram:ApplicableHeaderTradeSettlement',
        null,
        el('ram:PaymentReference', null, inv.number),
        el('ram:InvoiceCurrencyCode', null, inv.currency),
        inv.transfer &&
          el(
            'ram:SpecifiedTradeSettlementPaymentMeans',
            null,
            el('ram:TypeCode', null, '58'),
            el(
              'ram:PayeePartyCreditorFinancialAccount',
              null,
              el('ram:IBANID', null, inv.transfer.iban),
              text('ram:AccountName', inv.transfer.accountName),
            ),
            inv.transfer.bic !== '' &&
              el(
                'ram:PayeeSpecifiedCreditorFinancialInstitution',
                null,
                el('ram:BICID', null, inv.transfer.bic),
              ),
          ),
        inv.groups.map(headerTax),
        (inv.paymentTerms !== '' || inv.dueDate !== '') &&
          el(
            'ram:SpecifiedTradePaymentTerms',
            null,
            text('ram:Description', inv.paymentTerms),
            inv.dueDate !== '' && date102('ram:DueDateDateTime', 'udt', inv.dueDate),
          ),
        el(
          'ram:SpecifiedTradeSettlementHeaderMonetarySummation',
          null,
          el('ram:LineTotalAmount', null, amount(inv.lineTotal)),
          el('ram:TaxBasisTotalAmount', null, amount(inv.lineTotal)),
          el('ram:TaxTotalAmount', { currencyID: inv.currency }, amount(inv.taxTotal)),
          el('ram:GrandTotalAmount', null, amount(inv.grandTotal)),
          inv.paid !== 0 && el('ram:TotalPrepaidAmount', null, amount(inv.paid)),
          el('ram:DuePayableAmount', null, amount(inv.due)),
        ),
        inv.preceding &&
          el(
            'ram:InvoiceReferencedDocument',
            null,
            el('ram:IssuerAssignedID', null, inv.preceding.number),
            date102('ram:FormattedIssueDateTime', 'qdt', inv.preceding.issueDate),
          ),
      ),
    ),
  );
  return serializeXml(root);
}
