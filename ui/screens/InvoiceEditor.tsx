import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { documentTotals, roundMoney, sameItemName } from '../core';
import type { ClientRow, DocType, InvoiceDoc, SavedItemRow } from '../core';
import {
  ConfirmDialog,
  Icon,
  LoadFailure,
  LoadingSpinner,
  errorMessage,
  navigate,
  showToast,
  useApp,
  useLoadState,
} from '../shell';
import { Layout } from '../shell/Layout';
import { BusinessCard } from './editor/BusinessCard';
import { ClientCard } from './editor/ClientCard';
import { DocumentCard } from './editor/DocumentCard';
import { ItemsTable } from './editor/ItemsTable';
import { SummaryCard } from './editor/SummaryCard';
import { TermsCard } from './editor/TermsCard';
import {
  creditNoteFrom,
  documentFromSchedule,
  documentFromStored,
  hasGuestPostValues,
  itemsForSave,
  itemsFromStored,
  moveUp,
  newDocument,
  newItem,
  removeItem,
  savedItemPatch,
  typeWord,
  updateItem,
} from './editor/editorModel';
import type { EditorDoc, EditorItem, ItemInput } from './editor/editorModel';
import './editor/editor.css';

export interface InvoiceEditorProps {
  /** Absent for a new document. */
  id?: string;
  docType: DocType;
  clientId?: string;
  /** Edits this recurring schedule's template instead of a document. */
  scheduleId?: string;
  /** A new credit note of this invoice. */
  creditOf?: string;
}

interface Loaded {
  doc: EditorDoc;
  items: EditorItem[];
  clients: ClientRow[];
  /** Stored state and payments of an existing document; null for a new one. */
  stored: { state: string; amount_paid: number; currency: string; credited: number } | null;
  guestPost: boolean;
  bizOpen: boolean;
  /** For a credit note: the credited invoice's number and what it still allows to credit. */
  credit: { invoiceNumber: string; left: number } | null;
}

/** What an invoice still allows to credit, this note's own earlier total given back when it is edited. */
function creditLeft(invoice: InvoiceDoc, ownTotal: number): number {
  return roundMoney(invoice.grand_total - invoice.credited + ownTotal);
}

export function InvoiceEditor({ id, docType, clientId, scheduleId, creditOf }: InvoiceEditorProps) {
  const { repo, settings, bump } = useApp();
  const [loaded, setLoaded] = useState<Loaded | null>(null);
  const [doc, setDoc] = useState<EditorDoc | null>(null);
  const [items, setItems] = useState<EditorItem[]>([]);
  const [error, setError] = useState('');
  const [saving, setSaving] = useState(false);
  const [bizOpen, setBizOpen] = useState(false);
  const [guestPost, setGuestPost] = useState(false);
  const [einvoiceOpen, setEinvoiceOpen] = useState(false);
  const [savedItems, setSavedItems] = useState<SavedItemRow[]>([]);
  const [replacing, setReplacing] = useState<{ key: number; saved: SavedItemRow } | null>(null);
  const errorBox = useRef<HTMLDivElement>(null);
  const typeSwitch = useRef(0);

  // The settings of the moment the route opened seed a new document; later
  // changes to them must not rebuild a working copy the user is editing.
  const settingsRef = useRef(settings);
  settingsRef.current = settings;

  const load = useLoadState(
    async (alive) => {
      setLoaded(null);
      setDoc(null);
      setError('');
      const s = settingsRef.current;
      const clients = await repo.listClients();
      let next: Loaded;
      if (scheduleId) {
        const schedule = await repo.getSchedule(scheduleId);
        const rows = schedule ? await repo.getScheduleItems(schedule.id) : [];
        if (!alive()) return;
        if (!schedule) {
          showToast('Schedule not found', 'error');
          navigate('/recurring');
          return;
        }
        next = {
          doc: documentFromSchedule(schedule, s),
          items: itemsFromStored(rows),
          clients,
          stored: null,
          guestPost: Boolean(Number(s.guest_post_fields)) || hasGuestPostValues(rows),
          bizOpen: false,

          credit: null,
        };
      } else if (id) {
        const stored = await repo.getInvoice(id);
        if (!alive()) return;
        if (!stored) {
          showToast('Invoice not found', 'error');
          navigate('/invoices');
          return;
        }
        const invoice =
          stored.doc_type === 'credit_note' ? await repo.getInvoice(stored.credit_of ?? '') : null;
        next = {
          doc: documentFromStored(stored),
          items: itemsFromStored(stored.items),
          clients,
          stored: {
            state: stored.state,
            amount_paid: Number(stored.amount_paid) || 0,
            currency: stored.currency,
            credited: stored.credited,
          },
          guestPost: Boolean(Number(s.guest_post_fields)) || hasGuestPostValues(stored.items),
          bizOpen: false,
          credit: invoice
            ? { invoiceNumber: invoice.number, left: creditLeft(invoice, stored.grand_total) }
            : null,
        };
      } else if (creditOf) {
        const invoice = await repo.getInvoice(creditOf);
        if (!alive()) return;
        if (!invoice || invoice.doc_type !== 'invoice' || invoice.state === 'Draft') {
          showToast('Only an issued invoice can be credited.', 'error');
          navigate('/invoices');
          return;
        }
        next = {
          doc: creditNoteFrom(invoice, await repo.peekNextNumber('credit_note')),
          items: itemsFromStored(invoice.items),
          clients,
          stored: null,
          guestPost: Boolean(Number(s.guest_post_fields)) || hasGuestPostValues(invoice.items),
          bizOpen: false,
          credit: { invoiceNumber: invoice.number, left: creditLeft(invoice, 0) },
        };
      } else {
        const client = clientId ? clients.find((c) => c.id === clientId) : undefined;
        const number = await repo.peekNextNumber(docType);
        next = {
          doc: newDocument(s, docType, number, client),
          items: [newItem(s.default_tax_rate)],
          clients,
          stored: null,
          guestPost: Boolean(Number(s.guest_post_fields)),
          bizOpen: !s.business_name,
          credit: null,
        };
      }
      if (!alive()) return;
      setLoaded(next);
      setDoc(next.doc);
      setItems(next.items);
      setGuestPost(next.guestPost);
      setBizOpen(next.bizOpen);
    },
    [repo, id, docType, clientId, scheduleId, creditOf],
  );

  const loadSavedItems = useCallback(() => {
    repo.listSavedItems().then(setSavedItems, () => undefined);
  }, [repo]);
  useEffect(loadSavedItems, [loadSavedItems]);

  // Scroll the message into view once it is on screen, so a save that failed
  // below the fold is not mistaken for one that did nothing.
  useEffect(() => {
    if (error) errorBox.current?.scrollIntoView({ behavior: 'smooth', block: 'center' });
  }, [error]);

  const totals = useMemo(() => documentTotals(items), [items]);

  const patchDoc = useCallback((patch: Partial<EditorDoc>) => {
    setDoc((d) => (d ? { ...d, ...patch } : d));
  }, []);
  const patchItem = useCallback((key: number, patch: Partial<ItemInput>) => {
    setItems((list) => updateItem(list, key, patch));
  }, []);
  const onMoveUp = useCallback((key: number) => setItems((list) => moveUp(list, key)), []);
  const onRemove = useCallback((key: number) => setItems((list) => removeItem(list, key)), []);
  const onAdd = useCallback(
    () => setItems((list) => [...list, newItem(settingsRef.current.default_tax_rate)]),
    [],
  );

  const currency = doc?.currency ?? '';
  const onPickSaved = useCallback(
    (key: number, saved: SavedItemRow) => {
      const { patch, priceKept } = savedItemPatch(saved, currency);
      setItems((list) => updateItem(list, key, patch));
      if (priceKept) {
        showToast(
          `${saved.name} is priced in ${saved.currency}; enter its price in ${currency}.`,
          'error',
        );
      }
    },
    [currency],
  );

  const saveAsItem = async (key: number) => {
    const row = items.find((it) => it.key === key);
    if (!row || !doc) return;
    await repo.saveItemByName({ ...row, currency: doc.currency });
    showToast(`${row.name.trim()} saved as an item`);
    loadSavedItems();
  };
  const onSaveAsItem = (key: number) => {
    const row = items.find((it) => it.key === key);
    const holder = row && savedItems.find((saved) => sameItemName(saved.name, row.name));
    if (holder) setReplacing({ key, saved: holder });
    else saveAsItem(key).catch((e: unknown) => showToast(errorMessage(e), 'error'));
  };

  const switchType = (next: DocType) => {
    if (!doc || doc.doc_type === next) return;
    const ticket = ++typeSwitch.current;
    patchDoc({ doc_type: next });
    repo
      .peekNextNumber(next)
      .then((number) => {
        // Only the latest switch may write its number.
        if (ticket === typeSwitch.current) patchDoc({ number });
      })
      .catch((e: unknown) => showToast(errorMessage(e), 'error'));
  };

  const save = async (state: 'Draft' | 'Sent') => {
    if (!doc) return;
    setError('');
    setSaving(true);
    try {
      const input = { ...doc, state, items: itemsForSave(items) };
      if (scheduleId) {
        await repo.saveTemplate(scheduleId, input);
        showToast('Template saved');
        bump();
        navigate('/recurring');
        return;
      }
      const stored = await repo.saveInvoice(input, id);
      if (guestPost && !Number(settingsRef.current.guest_post_fields)) {
        // The document is already stored; a failure here must not invite a second save.
        await repo
          .saveSettings({ guest_post_fields: 1 })
          .catch((e: unknown) => showToast(errorMessage(e), 'error'));
      }
      showToast(`${stored.number} saved`);
      bump();
      navigate(`/invoices/${stored.id}`);
    } catch (e) {
      setError(errorMessage(e));
    } finally {
      setSaving(false);
    }
  };

  const backPath = docType === 'quotation' ? '/quotations' : '/invoices';
  if (load.status === 'failed') {
    return (
      <Layout path={backPath} title="Invoice">
        <LoadFailure
          title="Could not open the editor"
          message={load.message}
          onRetry={load.retry}
          backPath={backPath}
          backLabel={docType === 'quotation' ? 'Back to quotations' : 'Back to invoices'}
        />
      </Layout>
    );
  }
  if (!loaded || !doc) {
    return (
      <Layout path="/invoices" title="Invoice">
        <LoadingSpinner />
      </Layout>
    );
  }

  const isNew = !id;
  const quote = doc.doc_type === 'quotation';
  const credit = loaded.credit;
  const word = typeWord(doc.doc_type);
  const heading = scheduleId
    ? 'Edit recurring template'
    : credit && isNew
      ? `Credit note for ${credit.invoiceNumber}`
      : isNew
        ? `New ${word}`
        : `Edit ${word} ${doc.number}`;
  const listPath = scheduleId
    ? '/recurring'
    : credit
      ? '/credit-notes'
      : quote
        ? '/quotations'
        : '/invoices';
  const actions = scheduleId ? (
    <>
      <button type="button" className="btn btn-ghost" onClick={() => window.history.back()}>
        Cancel
      </button>
      <button
        type="button"
        className="btn btn-primary"
        disabled={saving}
        onClick={() => void save(doc.state === 'Draft' ? 'Draft' : 'Sent')}
      >
        <Icon name="check" size={16} />
        {saving ? 'Saving…' : 'Save template'}
      </button>
    </>
  ) : (
    <>
      <button type="button" className="btn btn-ghost" onClick={() => window.history.back()}>
        Cancel
      </button>
      {/* A credit note is issued when saved: it has no draft. */}
      {!credit && (
        <button type="button" className="btn" disabled={saving} onClick={() => void save('Draft')}>
          Save draft
        </button>
      )}
      <button
        type="button"
        className="btn btn-primary"
        disabled={saving}
        onClick={() => void save('Sent')}
      >
        <Icon name="check" size={16} />
        {saving ? 'Saving…' : `Save ${word}`}
      </button>
    </>
  );

  return (
    <Layout
      path={listPath}
      title={scheduleId ? 'Recurring template' : isNew ? `New ${word}` : `Edit ${doc.number}`}
      actions={actions}
    >
      <div className="page-head">
        <div>
          <h1>{heading}</h1>
          <p>
            {scheduleId
              ? 'In item names, descriptions, notes and terms, {month}, {year}, {period} and {next_month} are filled in for each invoice made.'
              : credit
                ? 'Remove items or lower quantities or prices to credit part of the invoice.'
                : 'Totals update automatically as you type. Client details are saved for next time.'}
          </p>
        </div>
      </div>
      {error && (
        <div ref={errorBox} className="form-error ed-error" role="alert">
          {error}
        </div>
      )}
      <div className="ed-layout">
        <div className="ed-main">
          {/* A template takes the business details of the day each invoice is made. */}
          {!scheduleId && (
            <BusinessCard
              doc={doc}
              typeWord={word}
              open={bizOpen}
              onToggle={() => setBizOpen((o) => !o)}
              onChange={patchDoc}
            />
          )}
          <ClientCard
            doc={doc}
            clients={loaded.clients}
            onChange={patchDoc}
            einvoiceOpen={einvoiceOpen}
            onEinvoiceToggle={setEinvoiceOpen}
          />
          <ItemsTable
            items={items}
            currency={doc.currency}
            guestPost={guestPost}
            einvoice={einvoiceOpen}
            onGuestPost={setGuestPost}
            onChange={patchItem}
            onMoveUp={onMoveUp}
            onRemove={onRemove}
            onAdd={onAdd}
            savedItems={savedItems}
            onPickSaved={onPickSaved}
            onSaveAsItem={onSaveAsItem}
          />
          <TermsCard terms={doc.terms} notes={doc.notes} isQuotation={quote} onChange={patchDoc} />
        </div>
        <aside className="ed-side">
          <DocumentCard
            doc={doc}
            isNew={isNew && !scheduleId}
            forTemplate={Boolean(scheduleId)}
            storedState={loaded.stored ? loaded.stored.state : null}
            storedCurrency={loaded.stored ? loaded.stored.currency : null}
            creditedNumber={credit ? credit.invoiceNumber : null}
            onChange={patchDoc}
            onSwitchType={switchType}
          />
          <SummaryCard
            totals={totals}
            currency={doc.currency}
            taxLabel={doc.tax_label}
            isQuotation={quote}
            isNew={isNew}
            amountPaid={loaded.stored ? loaded.stored.amount_paid : 0}
            credited={loaded.stored ? loaded.stored.credited : 0}
            creditLeft={credit ? credit.left : null}
          />
        </aside>
      </div>
      {replacing ? (
        <ConfirmDialog
          title={`Update ${replacing.saved.name}?`}
          message="An item of this name is already saved. Its description, price, tax and discount will be replaced by this row's."
          confirmLabel="Update item"
          onConfirm={() =>
            saveAsItem(replacing.key).catch((e: unknown) => {
              showToast(errorMessage(e), 'error');
              throw e;
            })
          }
          onClose={() => setReplacing(null)}
        />
      ) : null}
    </Layout>
  );
}
