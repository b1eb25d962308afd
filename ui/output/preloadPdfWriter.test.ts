// The view's preparation of the PDF writer: the first document viewed in a session is
// rendered once ahead of the click, and no document after it.
import { expect, it, vi } from 'vitest';
import { sampleDoc } from './fixtures';
import * as invoicePdf from './invoicePdf';
import { preloadPdfWriter } from './invoiceActions';

it('renders the first document viewed once in idle time, and no later one', async () => {
  const build = vi.spyOn(invoicePdf, 'buildInvoicePdf');
  preloadPdfWriter();
  preloadPdfWriter(sampleDoc({ number: 'INV-0001' }));
  await vi.waitFor(() => expect(build).toHaveBeenCalledTimes(1), { timeout: 20000 });
  expect(build.mock.calls[0][0].number).toBe('INV-0001');
  // The writer is loaded by now, so a second preparation goes as far as the first did.
  preloadPdfWriter(sampleDoc({ number: 'INV-0002' }));
  await build.mock.results[0].value;
  await new Promise((done) => setTimeout(done, 100));
  expect(build).toHaveBeenCalledTimes(1);
});
