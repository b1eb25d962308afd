// Writing a finished document to bytes. pdf-lib compresses every stream with its
// own JavaScript deflate while it writes, and pauses on a timer every few dozen
// objects (in the page such a pause lasts a few milliseconds). The platform's own
// deflate does the same work many times faster on the longer streams (the font
// files, pages full of text), so those are compressed with it first, and the writer
// runs without pauses.
import {
  PDFFlateStream,
  typedArrayFor,
  type PDFDict,
  PDFName,
  PDFRawStream,
  type PDFContext,
  type PDFDocument,
  type PDFFont,
} from 'pdf-lib';

const FLATE = PDFName.of('FlateDecode');

/**
 * Streams shorter than this are left to pdf-lib's deflate: each compression stream
 * costs the page a fixed price (measured in Chromium: more than deflating a Unicode
 * map or a short page in JavaScript), which only longer streams repay.
 */
const NATIVE_FROM = 8192;

/** `bytes` in the zlib format a FlateDecode filter reads, by the platform's deflate. */
async function deflate(bytes: Uint8Array): Promise<Uint8Array> {
  const stream = new CompressionStream('deflate');
  const writer = stream.writable.getWriter();
  void writer.write(bytes as Uint8Array<ArrayBuffer>);
  void writer.close();
  const chunks: Uint8Array[] = [];
  let length = 0;
  const reader = stream.readable.getReader();
  for (let read = await reader.read(); !read.done; read = await reader.read()) {
    chunks.push(read.value);
    length += read.value.length;
  }
  const out = new Uint8Array(length);
  let at = 0;
  for (const chunk of chunks) {
    out.set(chunk, at);
    at += chunk.length;
  }
  return out;
}

/** A stream kept plain until it is written: `savePdf` deflates it, else pdf-lib's writer does. */
class DeferredFlateStream extends PDFFlateStream {
  constructor(
    dict: PDFDict,
    private readonly contents: Uint8Array,
  ) {
    super(dict, true);
  }

  getUnencodedContents(): Uint8Array {
    return this.contents;
  }
}

/**
 * Makes `pdf` keep the streams it would deflate at once (font files, their Unicode
 * maps, colour profiles, attachments) plain until `savePdf` deflates them all.
 */
export function deferDeflating(pdf: PDFDocument): void {
  const { context } = pdf;
  // Every caller only registers the stream it gets.
  context.flateStream = (contents, dict = {}) =>
    new DeferredFlateStream(context.obj(dict), typedArrayFor(contents)) as unknown as PDFRawStream;
}

/** Every stream pdf-lib would deflate while writing, deflated now and stored as it is. */
async function deflateStreams(context: PDFContext): Promise<void> {
  if (typeof CompressionStream !== 'function') return; // pdf-lib's own deflate then does it
  await Promise.all(
    context.enumerateIndirectObjects().map(async ([ref, object]) => {
      if (!(object instanceof PDFFlateStream) || object.dict.get(PDFName.of('Filter')) !== FLATE)
        return;
      const plain = object.getUnencodedContents();
      if (plain.length < NATIVE_FROM) return;
      const packed = await deflate(plain);
      context.assign(ref, PDFRawStream.of(object.dict, packed));
    }),
  );
}

/**
 * The document's bytes. `fonts` made outside `pdf.embedFont` (see subsetFont) are
 * written here; nothing may be drawn afterwards.
 */
export async function savePdf(pdf: PDFDocument, fonts: readonly PDFFont[]): Promise<Uint8Array> {
  for (const font of fonts) await font.embed();
  // Writes the fonts, images and attachments pdf-lib keeps until saving.
  await pdf.flush();
  await deflateStreams(pdf.context);
  return pdf.save({ objectsPerTick: Infinity });
}
