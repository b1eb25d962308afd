// Turns a finished invoice PDF into a Factur-X (ZUGFeRD) file: PDF/A-3b with
// the Cross Industry Invoice attached as factur-x.xml. The pages are left as
// they are; what PDF/A-3b asks beyond them is added here:
// - XMP metadata naming PDF/A part 3, conformance B, and the Factur-X terms,
//   with their extension schema, and agreeing with the document information
//   (title, author, creator tool, producer, dates);
// - an sRGB output intent with its ICC profile, for the RGB the pages use;
// - a file identifier in the trailer;
// - the XML as an associated file (relationship Data, MIME text/xml, with its
//   size and dates), listed in the catalog's /AF.
// The fonts must be the embedded ones (the caller renders with them), and
// nothing here encrypts.
import { AFRelationship, PDFHexString, PDFName, type PDFDocument } from 'pdf-lib';
import { el, serializeXml, type XmlElement } from './einvoice/xml';
import { srgbProfile } from './srgbProfile';

export const FACTURX_FILE_NAME = 'factur-x.xml';
const FX_NS = 'urn:factur-x:pdfa:CrossIndustryDocument:invoice:1p0#';

/** XMP dates are ISO 8601; whole seconds keep them equal to the PDF's own D: dates. */
function xmpDate(date: Date): string {
  return date.toISOString().replace(/\.\d{3}Z$/, 'Z');
}

function description(ns: Record<string, string>, ...children: (XmlElement | null)[]): XmlElement {
  return el('rdf:Description', { 'rdf:about': '', ...ns }, ...children);
}

function fxProperty(name: string, text: string): XmlElement {
  return el(
    'rdf:li',
    { 'rdf:parseType': 'Resource' },
    el('pdfaProperty:name', null, name),
    el('pdfaProperty:valueType', null, 'Text'),
    el('pdfaProperty:category', null, 'external'),
    el('pdfaProperty:description', null, text),
  );
}

export interface XmpInfo {
  title: string;
  author: string;
  creatorTool: string;
  producer: string;
  date: Date;
}

export function facturxXmp(info: XmpInfo): string {
  const when = xmpDate(info.date);
  const rdf = el(
    'x:xmpmeta',
    { 'xmlns:x': 'adobe:ns:meta/' },
    el(
      'rdf:RDF',
      { 'xmlns:rdf': 'http://www.w3.org/1999/02/22-rdf-syntax-ns#' },
      description(
        { 'xmlns:pdfaid': 'http://www.aiim.org/pdfa/ns/id/' },
        el('pdfaid:part', null, '3'),
        el('pdfaid:conformance', null, 'B'),
      ),
      description(
        { 'xmlns:dc': 'http://purl.org/dc/elements/1.1/' },
        el('dc:format', null, 'application/pdf'),
        el(
          'dc:title',
          null,
          el('rdf:Alt', null, el('rdf:li', { 'xml:lang': 'x-default' }, info.title)),
        ),
        el('dc:creator', null, el('rdf:Seq', null, el('rdf:li', null, info.author))),
      ),
      description(
        { 'xmlns:xmp': 'http://ns.adobe.com/xap/1.0/' },
        el('xmp:CreatorTool', null, info.creatorTool),
        el('xmp:CreateDate', null, when),
        el('xmp:ModifyDate', null, when),
      ),
      description(
        { 'xmlns:pdf': 'http://ns.adobe.com/pdf/1.3/' },
        el('pdf:Producer', null, info.producer),
      ),
      description(
        { 'xmlns:fx': FX_NS },
        el('fx:DocumentType', null, 'INVOICE'),
        el('fx:DocumentFileName', null, FACTURX_FILE_NAME),
        el('fx:Version', null, '1.0'),
        el('fx:ConformanceLevel', null, 'EN 16931'),
      ),
      description(
        {
          'xmlns:pdfaExtension': 'http://www.aiim.org/pdfa/ns/extension/',
          'xmlns:pdfaSchema': 'http://www.aiim.org/pdfa/ns/schema#',
          'xmlns:pdfaProperty': 'http://www.aiim.org/pdfa/ns/property#',
        },
        el(
          'pdfaExtension:schemas',
          null,
          el(
            'rdf:Bag',
            null,
            el(
              'rdf:li',
              { 'rdf:parseType': 'Resource' },
              el('pdfaSchema:schema', null, 'Factur-X PDFA Extension Schema'),
              el('pdfaSchema:namespaceURI', null, FX_NS),
              el('pdfaSchema:prefix', null, 'fx'),
              el(
                'pdfaSchema:property',
                null,
                el(
                  'rdf:Seq',
                  null,
                  fxProperty('DocumentFileName', 'The name of the embedded XML invoice file'),
                  fxProperty('DocumentType', 'The type of the hybrid document, INVOICE'),
                  fxProperty('Version', 'The version of the XML invoice schema'),
                  fxProperty('ConformanceLevel', 'The profile of the XML invoice'),
                ),
              ),
            ),
          ),
        ),
      ),
    ),
  );
  return `<?xpacket begin="\uFEFF" id="W5M0MpCehiHzreSzNTczkc9d"?>\n${serializeXml(rdf, false)}<?xpacket end="w"?>`;
}

/** 16 bytes (32 hex digits) from the content, so the same invoice gives the same identifier. */
export function fileId(text: string): string {
  let h1 = 0x811c9dc5;
  let h2 = 0x01000193;
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    h1 = Math.imul(h1 ^ c, 0x01000193) >>> 0;
    h2 = Math.imul(h2 ^ c, 0x5bd1e995) >>> 0;
  }
  // XOR and multiplication give signed 32-bit numbers: unsigned again before writing.
  const hex = (n: number) => (n >>> 0).toString(16).padStart(8, '0');
  return hex(h1) + hex(h2) + hex(h1 ^ h2) + hex(Math.imul(h1, 31) ^ h2);
}

export async function makeFacturX(pdf: PDFDocument, xml: string, date: Date): Promise<void> {
  const whole = new Date(Math.floor(date.getTime() / 1000) * 1000);
  pdf.setCreationDate(whole);
  pdf.setModificationDate(whole);
  const ctx = pdf.context;
  const xmp = facturxXmp({
    title: pdf.getTitle() ?? '',
    author: pdf.getAuthor() ?? '',
    creatorTool: pdf.getCreator() ?? '',
    producer: pdf.getProducer() ?? '',
    date: whole,
  });
  // Left unfiltered, so that a reader can find it without inflating anything.
  const metadata = ctx.stream(new TextEncoder().encode(xmp), { Type: 'Metadata', Subtype: 'XML' });
  pdf.catalog.set(PDFName.of('Metadata'), ctx.register(metadata));

  const profile = ctx.register(ctx.flateStream(srgbProfile(), { N: 3 }));
  const intent = ctx.obj({
    Type: 'OutputIntent',
    S: 'GTS_PDFA1',
    OutputConditionIdentifier: PDFHexString.fromText('sRGB IEC61966-2.1'),
    Info: PDFHexString.fromText('sRGB IEC61966-2.1'),
    DestOutputProfile: profile,
  });
  pdf.catalog.set(PDFName.of('OutputIntents'), ctx.obj([intent]));

  const id = PDFHexString.of(fileId(`${xml}${whole.toISOString()}`));
  ctx.trailerInfo.ID = ctx.obj([id, id]);

  await pdf.attach(new TextEncoder().encode(xml), FACTURX_FILE_NAME, {
    mimeType: 'text/xml',
    description: 'Factur-X invoice (EN 16931)',
    creationDate: whole,
    modificationDate: whole,
    afRelationship: AFRelationship.Data,
  });
}
