import { useEffect, useState } from 'react';
import { balanceDue, documentStatus, formatMoney, refundDue } from '../core';
import type { EInvoiceSyntax, InvoiceDoc, PaymentRow } from '../core';
import {
  ConfirmDialog,
  EmptyState,
  Icon,
  LoadFailure,
  LoadingSpinner,
  errorMessage,
  navigate,
  showToast,
  useAction,
  useApp,
  useLoadState,
} from '../shell';
import { Layout } from '../shell/Layout';
import { downloadEInvoice, downloadPdf, preloadPdfWriter } from '../output/invoiceActions';
import { offersEInvoice } from '../output/einvoice';
import { EInvoiceCard, EInvoiceProblems } from './view/EInvoiceCard';
import { ActionsCard } from './view/ActionsCard';
import { MakeRecurringDialog } from './recurring/MakeRecurringDialog';
import { InvoicePaper } from './view/InvoicePaper';
import { PaymentHistory } from './view/PaymentHistory';
import { RecordPaymentModal } from './view/RecordPaymentModal';
import { RecordRefundModal } from './view/RecordRefundModal';
import { CreditNotesCard } from './view/CreditNotesCard';
import { RemindersCard } from './view/RemindersCard';
import { ReminderModal } from './view/ReminderModal';
import { SendCard } from './view/SendCard';
import { StatusCard } from './view/StatusCard';
import { showGuestPost } from './view/paperFormat';
import './view/view.css';

export interface InvoiceViewProps {
  id: string;
}

export function InvoiceView({ id }: InvoiceViewProps) {
  const { repo, settings, bump, reloadSettings } = useApp();
  // undefined while loading, null when there is no such document.
  const [doc, setDoc] = useState<InvoiceDoc | null>(null);
  const [paying, setPaying] = useState(false);
  const [refunding, setRefunding] = useState(false);
  const [reminding, setReminding] = useState(false);
  const [confirmDelete, setConfirmDelete] = useState(false);
  const [paymentToDelete, setPaymentToDelete] = useState<PaymentRow | null>(null);
  const copying = useAction();
  const [recurring, setRecurring] = useState(false);
  const [downloading, setDownloading] = useState(false);
  const [problems, setProblems] = useState<string[]>([]);
  // Shown at once when changed; the settings keep them for the next time.
  const [embedChoice, setEmbedChoice] = useState(Number(settings.einvoice_in_pdf) === 1);
  const [syntax, setSyntax] = useState<EInvoiceSyntax>(
    settings.einvoice_syntax === 'ubl' ? 'ubl' : 'cii',
  );

  // The PDF writer and its fonts load while the document is being read, and once it
  // is on screen the writer renders it once, so that the click finds everything ready.
  useEffect(preloadPdfWriter, []);
  useEffect(() => {
    if (doc) preloadPdfWriter(doc);
  }, [doc]);

  const load = useLoadState(
    async (alive) => {
      const found = await repo.getInvoice(id);
      // A quotation whose invoice has since been deleted may be converted again.
      const converted = found?.converted_to ? await repo.getInvoice(found.converted_to) : null;
      if (!alive()) return;
      setDoc(found ? { ...found, converted_to: converted ? found.converted_to : null } : null);
    },
    [repo, id],
  );

  if (load.status === 'failed') {
    return (
      <Layout path="/invoices" title="Invoice">
        <LoadFailure
          title="Could not load this document"
          message={load.message}
          onRetry={load.retry}
          backPath="/invoices"
          backLabel="Back to invoices"
        />
      </Layout>
    );
  }
  if (load.status === 'loading') {
    return (
      <Layout path="/invoices" title="Invoice">
        <LoadingSpinner />
      </Layout>
    );
  }
  if (doc === null) {
    return (
      <Layout path="/invoices" title="Invoice">
        <EmptyState
          icon="invoice"
          title="Invoice not found"
          action={
            <a className="btn" href="#/invoices">
              Back to invoices
            </a>
          }
        />
      </Layout>
    );
  }

  const quote = doc.doc_type === 'quotation';
  const creditNote = doc.doc_type === 'credit_note';
  const invoice = doc.doc_type === 'invoice';
  const listPath = quote ? '/quotations' : creditNote ? '/credit-notes' : '/invoices';
  const typeWord = quote ? 'quotation' : creditNote ? 'credit note' : 'invoice';
  const guestPost = showGuestPost(settings, doc.items);
  const balance = balanceDue(doc);
  const status = documentStatus(doc);
  const creditBlocked =
    doc.state === 'Draft'
      ? 'Issue the invoice first'
      : doc.credited >= doc.grand_total
        ? 'Everything on this invoice was credited'
        : null;

  const refresh = (next: InvoiceDoc | null | undefined) => {
    setDoc(next ?? null);
    bump();
  };

  const convert = () =>
    copying.run(async () => {
      const invoice = await repo.convertQuotation(doc.id);
      showToast(`Invoice ${invoice.number} created`);
      bump();
      navigate(`/invoices/${invoice.id}`);
    });

  const duplicate = () =>
    copying.run(async () => {
      const copy = await repo.duplicateInvoice(doc.id);
      showToast(`Duplicated as ${copy.number}`);
      bump();
      navigate(`/invoices/${copy.id}/edit`);
    });

  const einvoice = offersEInvoice(doc);
  const embed = einvoice && embedChoice;

  const download = async (save: () => Promise<string[]>) => {
    setDownloading(true);
    try {
      setProblems(await save());
    } finally {
      setDownloading(false);
    }
  };

  const remember = async (change: {
    einvoice_in_pdf?: number;
    einvoice_syntax?: EInvoiceSyntax;
  }) => {
    try {
      await repo.saveSettings(change);
      await reloadSettings();
    } catch (e) {
      showToast(errorMessage(e), 'error');
    }
  };

  const actions = (
    <>
      <button type="button" className="btn" onClick={() => navigate(`/invoices/${doc.id}/edit`)}>
        <Icon name="edit" size={16} />
        Edit
      </button>
      <button type="button" className="btn" onClick={() => window.print()}>
        <Icon name="printer" size={16} />
        Print
      </button>
      <button
        type="button"
        className="btn btn-primary"
        disabled={downloading}
        onClick={() => void download(() => downloadPdf(repo, doc.id, guestPost, embed))}
      >
        <Icon name="download" size={16} />
        Download PDF
      </button>
    </>
  );

  return (
    <Layout path={listPath} title={doc.number} actions={actions}>
      <div className="iv-back">
        <button type="button" className="btn btn-ghost btn-sm" onClick={() => navigate(listPath)}>
          <Icon name="arrowLeft" size={16} />
          Back
        </button>
      </div>
      <div className="iv-layout">
        <div className="iv-paper-col">
          <InvoicePaper doc={doc} showGuestPost={guestPost} />
        </div>
        <aside className="iv-side">
          <StatusCard
            doc={doc}
            status={status}
            balance={balance}
            refund={refundDue(doc)}
            converting={copying.busy}
            onConvert={() => void convert()}
            onRecordPayment={() => setPaying(true)}
            onRecordRefund={() => setRefunding(true)}
          />
          <SendCard doc={doc} />
          {einvoice && (
            <EInvoiceCard
              embed={embed}
              syntax={syntax}
              busy={downloading}
              onEmbedChange={(on) => {
                setEmbedChoice(on);
                void remember({ einvoice_in_pdf: on ? 1 : 0 });
              }}
              onSyntaxChange={(next) => {
                setSyntax(next);
                void remember({ einvoice_syntax: next });
              }}
              onDownload={() => void download(() => downloadEInvoice(repo, doc.id, syntax))}
            />
          )}
          {invoice && (
            <RemindersCard
              reminders={doc.reminders}
              overdue={status === 'Overdue'}
              onSend={() => setReminding(true)}
            />
          )}
          {invoice && (
            <PaymentHistory
              payments={doc.payments}
              currency={doc.currency}
              onDelete={setPaymentToDelete}
            />
          )}
          {invoice && (
            <CreditNotesCard
              notes={doc.credit_notes}
              currency={doc.currency}
              blocked={creditBlocked}
              onIssue={() => navigate(`/invoices/${doc.id}/credit`)}
            />
          )}
          <ActionsCard
            typeWord={typeWord}
            canDuplicate={!creditNote}
            busy={copying.busy}
            onDuplicate={() => void duplicate()}
            onDelete={() => setConfirmDelete(true)}
            onMakeRecurring={quote ? undefined : () => setRecurring(true)}
          />
        </aside>
      </div>

      {problems.length > 0 && (
        <EInvoiceProblems problems={problems} onClose={() => setProblems([])} />
      )}

      {recurring && <MakeRecurringDialog doc={doc} onClose={() => setRecurring(false)} />}

      {paying && (
        <RecordPaymentModal doc={doc} onClose={() => setPaying(false)} onRecorded={refresh} />
      )}
      {refunding && (
        <RecordRefundModal doc={doc} onClose={() => setRefunding(false)} onRecorded={refresh} />
      )}
      {reminding && (
        <ReminderModal
          doc={doc}
          onClose={() => setReminding(false)}
          onSent={() => void repo.getInvoice(doc.id).then(refresh)}
        />
      )}

      {confirmDelete && (
        <ConfirmDialog
          title={`Delete ${doc.number}?`}
          message="This permanently deletes it, including any recorded payments."
          onClose={() => setConfirmDelete(false)}
          onConfirm={async () => {
            try {
              await repo.deleteInvoice(doc.id);
            } catch (e) {
              // A credited invoice is refused with the credit notes to delete first.
              showToast(errorMessage(e), 'error');
              setConfirmDelete(false);
              return;
            }
            showToast(`${doc.number} deleted`);
            bump();
            navigate(creditNote && doc.credit_of ? `/invoices/${doc.credit_of}` : listPath);
          }}
        />
      )}

      {paymentToDelete && (
        <ConfirmDialog
          title="Delete payment?"
          message={`The ${formatMoney(paymentToDelete.amount, doc.currency)} payment will be removed and the balance updated.`}
          onClose={() => setPaymentToDelete(null)}
          onConfirm={async () => {
            try {
              await repo.deletePayment(paymentToDelete.id);
            } catch (e) {
              showToast(errorMessage(e), 'error');
              setPaymentToDelete(null);
              return;
            }
            refresh(await repo.getInvoice(doc.id));
            showToast('Payment deleted');
          }}
        />
      )}
    </Layout>
  );
}
