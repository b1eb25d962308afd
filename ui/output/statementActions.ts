// The client statement through the save dialog. The renderer shares the
// invoice PDF's chunk, fetched the first time either is wanted.
import { buildStatement } from '../core/statement';
import type { StatementDoc, StatementPayment } from '../core/statement';
import type { ClientRow, SettingsRow } from '../core/types';
import { getPlatform } from '../platform';
import { errorMessage, showToast } from '../shell/toast';
import { PDF_FILTER, lastPathSegment } from './invoiceActions';
import { statementFileName } from './pdfDocument';

export interface StatementSource {
  statementData(clientId: string): Promise<{ docs: StatementDoc[]; payments: StatementPayment[] }>;
}

export async function downloadStatement(
  repo: StatementSource,
  client: ClientRow,
  settings: SettingsRow,
  currency: string,
  from: string,
  to: string,
  today: string,
): Promise<void> {
  try {
    const { docs, payments } = await repo.statementData(client.id);
    const statement = buildStatement(docs, payments, currency, from, to);
    const { buildStatementPdf } = await import('./statementPdf');
    const bytes = await buildStatementPdf(
      statement,
      {
        name: settings.business_name,
        logo: settings.logo,
        address: settings.address,
        street: settings.street,
        post_code: settings.post_code,
        city: settings.city,
        country: settings.country,
        email: settings.email,
        phone: settings.phone,
        website: settings.website,
        tax_id: settings.tax_id,
        template: settings.template,
      },
      client,
      today,
    );
    const path = await getPlatform().saveFile(
      statementFileName(client.name, from, to),
      bytes,
      PDF_FILTER,
    );
    if (path) showToast(`PDF saved: ${lastPathSegment(path)}`);
  } catch (error) {
    showToast(errorMessage(error), 'error');
  }
}
