// The logo as a PDF image, prepared once per logo and copied into each document.
// Turning a PNG into PDF image streams means inflating its pixels and deflating them
// again, which costs more than drawing a whole page; every document of a business
// carries the same logo, so the finished streams are kept and only copied.
import {
  JpegEmbedder,
  PDFContext,
  PDFImage,
  PDFObjectCopier,
  PngEmbedder,
  type PDFDocument,
  type PDFObject,
} from 'pdf-lib';
import { decodeBase64 } from './pdfFonts';

interface PreparedImage {
  embedder: JpegEmbedder | PngEmbedder;
  /** A scratch context holding the image streams (and the PNG's alpha mask). */
  source: PDFContext;
  object: PDFObject;
}

const DATA_URL = /^data:image\/(png|jpe?g);base64,(.*)$/is;
/** Logos kept prepared: a business has one, a restored or edited document may carry an older one. */
const KEEP = 3;
const prepared = new Map<string, Promise<PreparedImage | null>>();

async function prepareImage(dataUrl: string): Promise<PreparedImage | null> {
  const match = DATA_URL.exec(dataUrl);
  if (!match) return null;
  try {
    const bytes = decodeBase64(match[2]);
    const embedder =
      match[1].toLowerCase() === 'png'
        ? await PngEmbedder.for(bytes)
        : await JpegEmbedder.for(bytes);
    const source = PDFContext.create();
    const ref = await embedder.embedIntoContext(source);
    const object = source.lookup(ref);
    return object ? { embedder, source, object } : null;
  } catch {
    // A damaged logo must not cost the user the whole document.
    return null;
  }
}

/** The image of a PNG or JPEG data URL embedded into `pdf`, or null for anything else. */
export async function embedImage(
  pdf: PDFDocument,
  dataUrl: string | null | undefined,
): Promise<PDFImage | null> {
  const key = String(dataUrl ?? '');
  let entry = prepared.get(key);
  if (entry) {
    prepared.delete(key); // re-inserted below as the most recently used
  } else {
    entry = prepareImage(key);
  }
  prepared.set(key, entry);
  if (prepared.size > KEEP) prepared.delete(prepared.keys().next().value as string);

  const image = await entry;
  if (!image) return null;
  const ref = pdf.context.register(
    PDFObjectCopier.for(image.source, pdf.context).copy(image.object),
  );
  // Made outside pdf.embedPng, the image is not in the document's list of images to
  // embed at save time: its streams are in the document already.
  return PDFImage.of(ref, pdf, image.embedder);
}
