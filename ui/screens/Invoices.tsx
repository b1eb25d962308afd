import { useCallback, useMemo, useState } from 'react';
import { todayIso } from '../core';
import type { DocType, DocumentListRow, DocumentQuery } from '../core';
import {
  ConfirmDialog,
  EmptyState,
  Icon,
  LoadingSpinner,
  errorMessage,
  navigate,
  showToast,
  useApp,
  useDebounced,
  useLoad,
} from '../shell';
import { Layout } from '../shell/Layout';
import { downloadPdf } from '../output/invoiceActions';
import { DocumentTable } from './lists/DocumentTable';
import { DocumentToolbar } from './lists/DocumentToolbar';
import { saveCsv } from './lists/csvExport';
import {
  creditNoteCsvRows,
  documentCsvRows,
  hasDocumentFilters,
  NO_DOCUMENT_FILTERS,
  type DocumentFilters,
} from './lists/documentFilter';
import './lists/lists.css';

const PAGE = 50;

const NO_NUMBERS: ReadonlyMap<string, string> = new Map();
const NO_CURRENCIES: string[] = [];

interface Words {
  path: string;
  title: string;
  intro: string;
  newLabel: string;
  /** Credit notes are issued from an invoice's page, so their list makes none. */
  newRoute: string | null;
  emptyIcon: string;
  emptyTitle: string;
  createLabel: string;
  fileBase: string;
}

const WORDS: Record<DocType, Words> = {
  invoice: {
    path: '/invoices',
    title: 'Invoices',
    intro: 'Every invoice you have created, with live payment status.',
    newLabel: 'New invoice',
    newRoute: '/invoices/new',
    emptyIcon: 'invoice',
    emptyTitle: 'No invoices yet',
    createLabel: 'Create invoice',
    fileBase: 'invoices',
  },
  quotation: {
    path: '/quotations',
    title: 'Quotations',
    intro: 'Send estimates and convert accepted ones into invoices.',
    newLabel: 'New quotation',
    newRoute: '/invoices/new?type=quotation',
    emptyIcon: 'quote',
    emptyTitle: 'No quotations yet',
    createLabel: 'Create quotation',
    fileBase: 'quotations',
  },
  credit_note: {
    path: '/credit-notes',
    title: 'Credit notes',
    intro: 'Corrections of issued invoices. Issue one from the invoice it credits.',
    newLabel: '',
    newRoute: null,
    emptyIcon: 'credit',
    emptyTitle: 'No credit notes yet',
    createLabel: 'Go to invoices',
    fileBase: 'credit-notes',
  },
};

function deleteMessage(row: DocumentListRow): string {
  if (row.doc_type === 'quotation')
    return 'This permanently deletes the quotation. This cannot be undone.';
  if (row.doc_type === 'credit_note') {
    return 'This permanently deletes the credit note; the invoice it credits owes its amount again.';
  }
  if (row.amount_paid > 0) {
    return 'This permanently deletes the invoice and all of its recorded payments. This cannot be undone.';
  }
  return 'This permanently deletes the invoice. This cannot be undone.';
}

export interface InvoicesProps {
  docType: DocType;
}

export function Invoices({ docType }: InvoicesProps) {
  const { repo, version, bump, settings } = useApp();
  const words = WORDS[docType];
  const [filters, setFilters] = useState<DocumentFilters>(NO_DOCUMENT_FILTERS);
  const [shown, setShown] = useState(PAGE);
  const [toDelete, setToDelete] = useState<DocumentListRow | null>(null);
  const search = useDebounced(filters.search, 180);
  const today = todayIso();
  const { status, currency, from, to } = filters;

  // SQLite filters, orders and counts; only the rows on screen come back.
  const query = useMemo<DocumentQuery>(
    () => ({ docType, search, status, currency, from, to, today }),
    [docType, search, status, currency, from, to, today],
  );
  // A failed load keeps the spinner: an empty list would look like lost data.
  const page = useLoad(() => repo.documentPage(query, shown), [repo, version, query, shown]);

  // Asked for after the rows, which the screen draws first.
  const beside = useLoad(
    () =>
      Promise.all([
        repo.currencyPositions(docType),
        docType === 'credit_note' ? repo.creditedNumbers() : NO_NUMBERS,
      ]),
    [repo, version, docType],
  );
  const currencies = useMemo(() => beside?.[0].map((p) => p.currency) ?? NO_CURRENCIES, [beside]);
  /** The credited invoices' numbers; null until a credit-note list has them. */
  const numbers: ReadonlyMap<string, string> | null = beside?.[1] ?? null;

  const count = page?.count ?? 0;

  async function exportCsv() {
    try {
      const { rows } = await repo.documentPage(query, null);
      saveCsv(
        words.fileBase,
        docType === 'credit_note'
          ? creditNoteCsvRows(rows, numbers ?? NO_NUMBERS)
          : documentCsvRows(rows, docType, query.today),
      );
    } catch (error) {
      showToast(errorMessage(error), 'error');
    }
  }
  const newDocument = () => navigate(words.newRoute ?? '/invoices');

  // Kept from render to render, so that typing in the search (a render per
  // key) does not draw the table's rows again while they are unchanged.
  const duplicate = useCallback(
    async (row: DocumentListRow) => {
      try {
        const copy = await repo.duplicateInvoice(row.id);
        showToast(`Duplicated as ${copy.number}`);
        navigate(`/invoices/${copy.id}/edit`);
      } catch (error) {
        showToast(errorMessage(error), 'error');
      }
    },
    [repo],
  );
  const guestPostFields = settings.guest_post_fields;
  const download = useCallback(
    (row: DocumentListRow) => downloadPdf(repo, row.id, guestPostFields),
    [repo, guestPostFields],
  );

  async function remove(row: DocumentListRow) {
    try {
      await repo.deleteInvoice(row.id);
      showToast(`${row.number} deleted`);
    } catch (error) {
      // A credited invoice is refused by name; the message says what to delete first.
      showToast(errorMessage(error), 'error');
    }
    bump();
  }

  return (
    <Layout
      path={words.path}
      title={words.title}
      actions={
        words.newRoute ? (
          <button type="button" className="btn btn-primary" onClick={newDocument}>
            <Icon name="plus" />
            {words.newLabel}
          </button>
        ) : undefined
      }
    >
      <div className="page-head">
        <div>
          <h1>{words.title}</h1>
          <p>{words.intro}</p>
        </div>
        <div className="page-head-actions">
          <button
            type="button"
            className="btn"
            disabled={count === 0}
            onClick={() => void exportCsv()}
          >
            <Icon name="download" />
            Export CSV
          </button>
        </div>
      </div>
      <section className="card list-card" aria-label={words.title}>
        <DocumentToolbar
          filters={filters}
          onChange={setFilters}
          withStatus={docType === 'invoice'}
          currencies={currencies}
        />
        {page === null || (docType === 'credit_note' && numbers === null) ? (
          <LoadingSpinner />
        ) : count === 0 ? (
          hasDocumentFilters(filters) ? (
            <EmptyState
              icon="search"
              title="No matches"
              text="Try a different search or clear the filters."
            />
          ) : (
            <EmptyState
              icon={words.emptyIcon}
              title={words.emptyTitle}
              action={
                <button type="button" className="btn btn-primary" onClick={newDocument}>
                  <Icon name="plus" />
                  {words.createLabel}
                </button>
              }
            />
          )
        ) : (
          <>
            <DocumentTable
              rows={page.rows}
              docType={docType}
              today={today}
              onDuplicate={duplicate}
              onDownload={download}
              onDelete={setToDelete}
              numbers={numbers ?? NO_NUMBERS}
            />
            {count > shown ? (
              <div className="list-more">
                <button
                  type="button"
                  className="btn btn-sm"
                  onClick={() => setShown((n) => n + PAGE)}
                >
                  Show more ({count - shown} left)
                </button>
              </div>
            ) : null}
          </>
        )}
      </section>
      {toDelete ? (
        <ConfirmDialog
          title={`Delete ${toDelete.number}?`}
          message={deleteMessage(toDelete)}
          onConfirm={() => remove(toDelete)}
          onClose={() => setToDelete(null)}
        />
      ) : null}
    </Layout>
  );
}
