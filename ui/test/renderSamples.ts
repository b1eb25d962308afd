// Writes sample PDFs for people to look at:
//   npx vite-node test/renderSamples.ts [out-dir]   (default /tmp/tarvelo-pdf-samples)
// then e.g. `pdftoppm -png -r 60 <file>.pdf <prefix>`.
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { buildInvoicePdf } from '../output/invoicePdf';
import { manyItems, sampleDoc } from '../output/fixtures';
import { sampleLogo } from './pngFixture';

const outDir = process.argv[2] ?? '/tmp/tarvelo-pdf-samples';
mkdirSync(outDir, { recursive: true });

const logo = sampleLogo();
const samples = {
  classic: sampleDoc({ template: 'classic', biz_logo: logo, amount_paid: 500 }),
  modern: sampleDoc({ template: 'modern', biz_logo: logo, currency: 'INR', number: 'INV-0042' }),
  minimal: sampleDoc({
    template: 'minimal',
    doc_type: 'quotation',
    number: 'QT-0003',
    currency: 'EUR',
  }),
  long: sampleDoc({ template: 'modern', number: 'INV-0100' }, manyItems(40)),
};

for (const [name, doc] of Object.entries(samples)) {
  const bytes = await buildInvoicePdf(doc, { showGuestPostFields: true });
  writeFileSync(join(outDir, `${name}.pdf`), bytes);
  console.log(join(outDir, `${name}.pdf`));
}
