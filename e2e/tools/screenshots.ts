// Pictures of every main screen in both themes and a narrow window, for people
// to look at after a change:
//   SHOTS_DIR=/tmp/shots npx vitest run -c tools/shots.config.ts
// It runs under Vitest only because the harness does; it checks nothing and is
// not part of the test command (the default config never includes it).
import { mkdir } from 'node:fs/promises';
import { test } from 'vitest';
import type { Page } from 'playwright-core';
import { resolve } from 'node:path';
import { launchBrowser, startServer } from '../harness';
import { openAs, prepareAccount } from '../checks/preparedAccount';
import { seedDashboard, seedDocuments, seedSavedRecurring } from '../checks/seeds';

const out = resolve(process.env.SHOTS_DIR ?? 'artifacts/screens');

async function main(): Promise<void> {
  await mkdir(out, { recursive: true });
  const server = await startServer();
  const browser = await launchBrowser();
  try {
    const account = await prepareAccount(server, 'Ayesha Khan');
    await seedDashboard(account.repo);
    await seedDocuments(account.repo);
    await seedSavedRecurring(account.repo);
    const [first] = await account.repo.listInvoices();
    const [client] = await account.repo.listClients();
    const [schedule] = await account.repo.listSchedules();
    const only = process.env.SHOTS_ONLY?.split(',');
    const credited = (await account.repo.listInvoices()).find(
      (r) => r.doc_type === 'invoice' && r.state === 'Sent',
    );
    const source = credited ? await account.repo.getInvoice(credited.id) : null;
    const note = source
      ? await account.repo.saveInvoice({
          ...account.repo.inputFrom(source),
          doc_type: 'credit_note',
          credit_of: source.id,
          number: '',
          due_date: '',
          items: [
            { ...source.items[0], quantity: 1, unit_price: Math.min(100, source.grand_total) },
          ],
        })
      : null;
    const routes: [string, string][] = [
      ['dashboard', '/'],
      ['invoices', '/invoices'],
      ['quotations', '/quotations'],
      ['editor-new', '/invoices/new'],
      ['view', `/invoices/${first.id}`],
      ['clients', '/clients'],
      ['client-profile', `/clients/${client.id}`],
      ['payments', '/payments'],
      ['settings', '/settings'],
      ['items', '/items'],
      ['recurring', '/recurring'],
      ['template', `/recurring/${schedule.id}/template`],
      ['settings-defaults', '/settings?tab=invoice'],
      ['credit-notes', '/credit-notes'],
      ...(note && source
        ? ([
            ['credit-note', `/invoices/${note.id}`],
            ['credited-invoice', `/invoices/${source.id}`],
            ['credit-editor', `/invoices/${source.id}/credit`],
          ] as [string, string][])
        : []),
    ];
    const looks = [
      { tag: 'light', colorScheme: 'light' as const, viewport: { width: 1320, height: 840 } },
      { tag: 'dark', colorScheme: 'dark' as const, viewport: { width: 1320, height: 840 } },
      { tag: 'narrow', colorScheme: 'light' as const, viewport: { width: 700, height: 900 } },
    ];
    for (const look of looks) {
      for (const [name, route] of routes.filter(([n]) => !only || only.includes(n))) {
        const page = await openAs(browser, server, account, route, look);
        await page.waitForLoadState('networkidle');
        await page.waitForTimeout(400);
        await page.screenshot({
          path: resolve(out, `${name}-${look.tag}.png`),
          fullPage: look.tag !== 'narrow',
        });
        await page.context().close();
      }
      if (!only || only.includes('editor-picker')) {
        // The saved-item menu open under a row, one match highlighted.
        const page = await openAs(browser, server, account, '/invoices/new', look);
        const name = page.getByLabel('Item 1 name');
        await name.fill('o');
        await name.press('ArrowDown');
        await page.waitForTimeout(300);
        await page.screenshot({ path: resolve(out, `editor-picker-${look.tag}.png`) });
        await page.context().close();
      }
      if (!only || only.includes('einvoice'))
        await einvoiceShots(browser, server, account, look.tag, look);
    }
    console.log(`screenshots written to ${out}`);
  } finally {
    await browser.close();
    await server.stop();
  }
}

/** The three "E-invoice details" sections, closed and open, with a country menu showing. */
async function einvoiceShots(
  browser: Awaited<ReturnType<typeof launchBrowser>>,
  server: Awaited<ReturnType<typeof startServer>>,
  account: Awaited<ReturnType<typeof prepareAccount>>,
  tag: string,
  look: Parameters<typeof openAs>[4],
): Promise<void> {
  const opener = (page: Page) => page.getByRole('button', { name: /E-invoice details/ });
  const settings = await openAs(browser, server, account, '/settings', look);
  await settings.screenshot({
    path: resolve(out, `einvoice-settings-closed-${tag}.png`),
    fullPage: true,
  });
  await opener(settings).click();
  await settings.getByLabel('Country').fill('ger');
  await settings.waitForTimeout(300);
  await settings.screenshot({
    path: resolve(out, `einvoice-settings-open-${tag}.png`),
    fullPage: true,
  });
  await settings.context().close();

  const clients = await openAs(browser, server, account, '/clients', look);
  await clients.getByRole('button', { name: 'New client' }).click();
  const dialog = clients.getByRole('dialog');
  await clients.waitForTimeout(300);
  await clients.screenshot({ path: resolve(out, `einvoice-client-closed-${tag}.png`) });
  await opener(clients).click();
  await dialog.getByLabel('Buyer reference').fill('04011000-1234512345-06');
  await clients.waitForTimeout(300);
  await clients.screenshot({ path: resolve(out, `einvoice-client-open-${tag}.png`) });
  await clients.context().close();

  const editor = await openAs(browser, server, account, '/invoices/new', look);
  await editor.getByLabel('Item 1 name').fill('Consulting');
  await editor.waitForTimeout(300);
  await editor.screenshot({
    path: resolve(out, `einvoice-editor-closed-${tag}.png`),
    fullPage: true,
  });
  await opener(editor).click();
  await editor.getByLabel('Item 1 VAT category').selectOption('AE');
  await editor.getByLabel('Item 1 tax').fill('19');
  await editor.waitForTimeout(300);
  await editor.screenshot({
    path: resolve(out, `einvoice-editor-open-${tag}.png`),
    fullPage: true,
  });
  await editor.context().close();
}

test('pictures of the main screens', main, 600_000);
