// The Factur-X PDF: a sound file carrying the same XML the e-invoice download
// gives, the PDF/A-3 entries a reader of it looks for, and the same page.
// Checked here, for want of a PDF/A validator: the file's structure (qpdf),
// every font embedded, no encryption, the XMP metadata (PDF/A part and
// conformance, the Factur-X terms and their extension schema, agreeing with
// the document information), the sRGB output intent and its profile, a file
// identifier, and the attachment as an associated file of relationship Data.
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import {
  PDFArray,
  PDFDict,
  PDFDocument,
  PDFName,
  PDFRawStream,
  PDFStream,
  decodePDFRawStream,
} from 'pdf-lib';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { einvoiceSampleDoc } from './fixtures';
import { einvoiceFile } from './einvoice';
import { buildInvoicePdf } from './invoicePdf';
import { srgbProfile } from './srgbProfile';
import { fileId } from './facturx';

const dir = mkdtempSync(join(tmpdir(), 'tarvelo-facturx-'));
afterAll(() => rmSync(dir, { recursive: true, force: true }));

const doc = einvoiceSampleDoc({ client_company: 'Εκδόσεις Αθήνα', client_city: 'Łódź' });
let xml = '';
let plainFile = '';
let fxFile = '';

beforeAll(async () => {
  const file = einvoiceFile(doc, 'cii');
  if (!file.ok) throw new Error(file.problems.join(' '));
  xml = file.xml;
  plainFile = join(dir, 'plain.pdf');
  fxFile = join(dir, 'facturx.pdf');
  writeFileSync(plainFile, await buildInvoicePdf(doc));
  writeFileSync(fxFile, await buildInvoicePdf(doc, { facturx: xml }));
});

function streamText(stream: PDFStream): string {
  const bytes =
    stream instanceof PDFRawStream ? decodePDFRawStream(stream).decode() : stream.getContents();
  return new TextDecoder().decode(bytes);
}

describe('Factur-X PDF', () => {
  it('is a sound, unencrypted file with every font embedded', () => {
    expect(spawnSync('qpdf', ['--check', fxFile], { encoding: 'utf8' }).status).toBe(0);
    // qpdf mends quietly what poppler reports, such as a malformed file identifier.
    expect(spawnSync('pdfinfo', [fxFile], { encoding: 'utf8' }).stderr).toBe('');
    expect(spawnSync('qpdf', ['--is-encrypted', fxFile]).status).not.toBe(0);
    const fonts = execFileSync('pdffonts', [fxFile], { encoding: 'utf8' })
      .split('\n')
      .slice(2)
      .filter((l) => l.trim() !== '');
    expect(fonts.length).toBeGreaterThan(0);
    // Columns end with emb, sub, uni, object and generation.
    for (const line of fonts) expect(line.trim().split(/\s+/).slice(-5)[0]).toBe('yes');
  });

  it('carries the e-invoice XML as factur-x.xml', () => {
    const out = join(dir, 'detached.xml');
    expect(execFileSync('pdfdetach', ['-list', fxFile], { encoding: 'utf8' })).toContain(
      'factur-x.xml',
    );
    execFileSync('pdfdetach', ['-save', '1', '-o', out, fxFile]);
    expect(readFileSync(out, 'utf8')).toBe(xml);
  });

  it('lists it as associated data, with the PDF/A-3 and Factur-X metadata and an sRGB intent', async () => {
    const pdf = await PDFDocument.load(readFileSync(fxFile), { updateMetadata: false });
    const af = pdf.catalog.lookup(PDFName.of('AF'), PDFArray);
    const spec = af.lookup(0, PDFDict);
    expect(String(spec.get(PDFName.of('AFRelationship')))).toBe('/Data');
    const embedded = spec.lookup(PDFName.of('EF'), PDFDict).lookup(PDFName.of('F'), PDFStream);
    expect(String(embedded.dict.get(PDFName.of('Subtype')))).toBe('/text#2Fxml');
    const params = embedded.dict.lookup(PDFName.of('Params'), PDFDict);
    expect(params.get(PDFName.of('ModDate'))).toBeDefined();

    const xmp = streamText(pdf.catalog.lookup(PDFName.of('Metadata'), PDFStream));
    for (const entry of [
      '<pdfaid:part>3</pdfaid:part>',
      '<pdfaid:conformance>B</pdfaid:conformance>',
      '<fx:DocumentType>INVOICE</fx:DocumentType>',
      '<fx:DocumentFileName>factur-x.xml</fx:DocumentFileName>',
      '<fx:Version>1.0</fx:Version>',
      '<fx:ConformanceLevel>EN 16931</fx:ConformanceLevel>',
      '<pdfaSchema:namespaceURI>urn:factur-x:pdfa:CrossIndustryDocument:invoice:1p0#</pdfaSchema:namespaceURI>',
      `<rdf:li xml:lang="x-default">${pdf.getTitle()}</rdf:li>`,
      `<xmp:CreateDate>${pdf.getCreationDate()?.toISOString().replace('.000Z', 'Z')}</xmp:CreateDate>`,
    ]) {
      expect(xmp).toContain(entry);
    }
    execFileSync('xmllint', ['--noout', '-'], { input: xmp.replace(/<\?xpacket[^>]*\?>/g, '') });

    const intent = pdf.catalog.lookup(PDFName.of('OutputIntents'), PDFArray).lookup(0, PDFDict);
    expect(String(intent.get(PDFName.of('S')))).toBe('/GTS_PDFA1');
    const profile = intent.lookup(PDFName.of('DestOutputProfile'), PDFStream);
    expect(Buffer.from(decodePDFRawStream(profile as PDFRawStream).decode())).toEqual(
      Buffer.from(srgbProfile()),
    );
    expect(pdf.context.trailerInfo.ID).toBeDefined();
  });

  it('shows the same page as the plain PDF', () => {
    const words = (file: string) =>
      execFileSync('pdftotext', ['-bbox', file, '-'], { encoding: 'utf8' }).match(
        /<word[^]*?<\/word>/g,
      );
    expect(words(fxFile)).toEqual(words(plainFile));
    expect(words(fxFile)?.join(' ')).toContain('Αθήνα');
  });
});

it('gives every file identifier as 32 hex digits', () => {
  const ids = Array.from({ length: 40 }, (_, i) =>
    fileId(`<invoice number="${i}"/>2026-01-0${i % 9}`),
  );
  for (const id of ids) expect(id).toMatch(/^[0-9a-f]{32}$/);
  expect(new Set(ids).size).toBe(ids.length);
});

describe('the sRGB profile', () => {
  it('is a well-formed ICC v2 display profile whose tags lie inside it', () => {
    const icc = srgbProfile();
    const view = new DataView(icc.buffer, icc.byteOffset, icc.byteLength);
    const sig = (at: number) => String.fromCharCode(...icc.subarray(at, at + 4));
    expect(view.getUint32(0)).toBe(icc.length);
    expect([sig(12), sig(16), sig(20), sig(36)]).toEqual(['mntr', 'RGB ', 'XYZ ', 'acsp']);
    expect(view.getUint8(8)).toBe(2);
    const count = view.getUint32(128);
    const tags = new Map<string, string>();
    for (let i = 0; i < count; i++) {
      const at = 132 + 12 * i;
      const offset = view.getUint32(at + 4);
      const size = view.getUint32(at + 8);
      expect(offset % 4).toBe(0);
      expect(offset + size).toBeLessThanOrEqual(icc.length);
      tags.set(sig(at), sig(offset));
    }
    expect(Object.fromEntries(tags)).toEqual({
      desc: 'desc',
      cprt: 'text',
      wtpt: 'XYZ ',
      rXYZ: 'XYZ ',
      gXYZ: 'XYZ ',
      bXYZ: 'XYZ ',
      rTRC: 'curv',
      gTRC: 'curv',
      bTRC: 'curv',
    });
  });
});
