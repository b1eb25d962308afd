// An e-invoice file from a document, after the checks the program can make
// itself: either the XML, or the list of what has to be added first.
import type { EInvoiceSyntax, InvoiceDoc } from '../../core/types';
import { pdfFileName } from '../pdfDocument';
import { buildEInvoice } from './model';
import { writeCii } from './cii';
import { writeUbl } from './ubl';

export type EInvoiceFile =
  { ok: true; xml: string; fileName: string } | { ok: false; problems: string[] };

/** Whether the document may have an e-invoice at all: issued invoices and credit notes. */
export function offersEInvoice(doc: { doc_type: string; state: string }): boolean {
  return doc.doc_type !== 'quotation' && doc.state !== 'Draft';
}

export function einvoiceFile(doc: InvoiceDoc, syntax: EInvoiceSyntax): EInvoiceFile {
  const built = buildEInvoice(doc);
  if (!built.ok) return built;
  const xml = syntax === 'ubl' ? writeUbl(built.invoice) : writeCii(built.invoice);
  // Named as the PDF is, the syntax in place of its extension: INV-0007-Acme-cii.xml.
  return { ok: true, xml, fileName: pdfFileName(doc).replace(/\.pdf$/, `-${syntax}.xml`) };
}
