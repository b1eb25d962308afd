import { useEffect, useState } from 'react';
import { balanceDue, documentStatus, formatMoney } from '../core';
import type { InvoiceDoc, PaymentRow } from '../core';
import {
  ConfirmDialog,
  EmptyState,
  Icon,
  LoadingSpinner,
  errorMessage,
  navigate,
  showToast,
  useApp,
} from '../shell';
import { Layout } from '../shell/Layout';
import { downloadPdf, preloadPdfWriter } from '../output/invoiceActions';
import { ActionsCard } from './view/ActionsCard';
import { InvoicePaper } from './view/InvoicePaper';
import { PaymentHistory } from './view/PaymentHistory';
import { RecordPaymentModal } from './view/RecordPaymentModal';
import { SendCard } from './view/SendCard';
import { StatusCard } from './view/StatusCard';
import { showGuestPost } from './view/paperFormat';
import './view/view.css';

export interface InvoiceViewProps {
  id: string;
}

export function InvoiceView({ id }: InvoiceViewProps) {
  const { repo, settings, bump } = useApp();
  // undefined while loading, null when there is no such document.
  const [doc, setDoc] = useState<InvoiceDoc | null | undefined>(undefined);
  const [paying, setPaying] = useState(false);
  const [confirmDelete, setConfirmDelete] = useState(false);
  const [paymentToDelete, setPaymentToDelete] = useState<PaymentRow | null>(null);
  const [busy, setBusy] = useState(false);
  const [downloading, setDownloading] = useState(false);

  // The PDF writer and its fonts load while the document is being read.
  useEffect(preloadPdfWriter, []);

  useEffect(() => {
    let alive = true;
    setDoc(undefined);
    repo
      .getInvoice(id)
      .then((found) => {
        if (alive) setDoc(found ?? null);
      })
      .catch((e: unknown) => {
        if (alive) showToast(errorMessage(e), 'error');
      });
    return () => {
      alive = false;
    };
  }, [repo, id]);

  if (doc === undefined) {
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
  const listPath = quote ? '/quotations' : '/invoices';
  const typeWord = quote ? 'quotation' : 'invoice';
  const guestPost = showGuestPost(settings, doc.items);
  const balance = balanceDue(doc);

  const refresh = (next: InvoiceDoc | null | undefined) => {
    setDoc(next ?? null);
    bump();
  };

  const convert = async () => {
    setBusy(true);
    try {
      const invoice = await repo.convertQuotation(doc.id);
      showToast(`Invoice ${invoice.number} created`);
      bump();
      navigate(`/invoices/${invoice.id}`);
    } catch (e) {
      showToast(errorMessage(e), 'error');
    } finally {
      setBusy(false);
    }
  };

  const duplicate = async () => {
    setBusy(true);
    try {
      const copy = await repo.duplicateInvoice(doc.id);
      showToast(`Duplicated as ${copy.number}`);
      bump();
      navigate(`/invoices/${copy.id}/edit`);
    } catch (e) {
      showToast(errorMessage(e), 'error');
    } finally {
      setBusy(false);
    }
  };

  const download = async () => {
    setDownloading(true);
    try {
      await downloadPdf(repo, doc.id, guestPost);
    } finally {
      setDownloading(false);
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
      <button type="button" className="btn btn-primary" disabled={downloading} onClick={() => void download()}>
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
            status={documentStatus(doc)}
            balance={balance}
            converting={busy}
            onConvert={() => void convert()}
            onRecordPayment={() => setPaying(true)}
          />
          <SendCard doc={doc} />
          {!quote && (
            <PaymentHistory payments={doc.payments} currency={doc.currency} onDelete={setPaymentToDelete} />
          )}
          <ActionsCard
            typeWord={typeWord}
            busy={busy}
            onDuplicate={() => void duplicate()}
            onDelete={() => setConfirmDelete(true)}
          />
        </aside>
      </div>

      {paying && <RecordPaymentModal doc={doc} onClose={() => setPaying(false)} onRecorded={refresh} />}

      {confirmDelete && (
        <ConfirmDialog
          title={`Delete ${doc.number}?`}
          message="This permanently deletes it, including any recorded payments."
          onClose={() => setConfirmDelete(false)}
          onConfirm={async () => {
            await repo.deleteInvoice(doc.id);
            showToast(`${doc.number} deleted`);
            bump();
            navigate(listPath);
          }}
        />
      )}

      {paymentToDelete && (
        <ConfirmDialog
          title="Delete payment?"
          message={`The ${formatMoney(paymentToDelete.amount, doc.currency)} payment will be removed and the balance updated.`}
          onClose={() => setPaymentToDelete(null)}
          onConfirm={async () => {
            await repo.deletePayment(paymentToDelete.id);
            refresh(await repo.getInvoice(doc.id));
            showToast('Payment deleted');
          }}
        />
      )}
    </Layout>
  );
}
