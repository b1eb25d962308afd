import { useMemo, useState } from 'react';
import { balanceDue, documentStatus, formatDate, formatMoney, statementCurrencies } from '../core';
import type { ClientRow, DocumentListRow } from '../core';
import {
  ConfirmDialog,
  EmptyState,
  Icon,
  LoadingSpinner,
  StatusBadge,
  navigate,
  showToast,
  useApp,
  useEditableLoad,
} from '../shell';
import { Layout } from '../shell/Layout';
import { ClientAvatar } from './clients/ClientAvatar';
import { ClientForm } from './clients/ClientForm';
import { ClientStatCard } from './clients/ClientStatCard';
import { currencyTotals } from './clients/clientFigures';
import { StatementModal } from './clients/StatementModal';
import './clients/clients.css';
import { SpacerRow, useRowWindow } from './lists/rowWindow';

export interface ClientProfileProps {
  id: string;
}

interface Loaded {
  client: ClientRow | null;
  docs: DocumentListRow[];
}

function historyStatus(doc: DocumentListRow): string {
  // A converted quotation still reads as a quotation in a client's history.
  if (doc.doc_type === 'quotation' && doc.state !== 'Draft') return 'Quotation';
  return documentStatus(doc);
}

export function ClientProfile({ id }: ClientProfileProps) {
  const { repo, version, bump } = useApp();
  const [editing, setEditing] = useState(false);
  const [deleting, setDeleting] = useState(false);
  const [statement, setStatement] = useState(false);

  const [data, setData] = useEditableLoad(async (): Promise<Loaded> => {
    const [client, docs] = await Promise.all([
      repo.getClient(id),
      repo.listDocumentRows({ clientId: id }),
    ]);
    return { client, docs };
  }, [repo, id, version]);

  const totals = useMemo(() => currencyTotals(data?.docs ?? []), [data]);
  const statementChoices = useMemo(() => statementCurrencies(data?.docs ?? []), [data]);
  const view = useRowWindow(data?.docs.length ?? 0);

  if (!data) {
    return (
      <Layout path="/clients" title="Client">
        <LoadingSpinner />
      </Layout>
    );
  }

  const { client, docs } = data;
  if (!client) {
    return (
      <Layout path="/clients" title="Client">
        <div className="not-found">
          <h1>Client not found</h1>
          <a href="#/clients">Back to clients</a>
        </div>
      </Layout>
    );
  }

  async function remove(target: ClientRow) {
    await repo.deleteClient(target.id);
    showToast('Client deleted');
    bump();
    navigate('/clients');
  }

  const contact = [client.email, client.phone, client.address].filter((v) => v);
  const actions = (
    <>
      <button type="button" className="btn" onClick={() => setEditing(true)}>
        <Icon name="edit" />
        Edit
      </button>
      <span title={statementChoices.length === 0 ? 'No issued invoice yet' : undefined}>
        <button
          type="button"
          className="btn"
          disabled={statementChoices.length === 0}
          onClick={() => setStatement(true)}
        >
          <Icon name="download" />
          Statement
        </button>
      </span>
      <button
        type="button"
        className="btn btn-primary"
        onClick={() => navigate(`/invoices/new?client=${encodeURIComponent(client.id)}`)}
      >
        <Icon name="plus" />
        New invoice
      </button>
    </>
  );

  return (
    <Layout path="/clients" title={client.name} actions={actions}>
      <div className="page-head profile-head">
        <button
          type="button"
          className="btn btn-ghost btn-sm back-link"
          onClick={() => navigate('/clients')}
        >
          <Icon name="arrowLeft" />
          Clients
        </button>
      </div>

      <section className="card client-card" aria-label="Client details">
        <ClientAvatar name={client.name} large />
        <div className="client-card-text">
          <h1>{client.name}</h1>
          {client.company ? <div className="muted">{client.company}</div> : null}
          {contact.length > 0 ? (
            <div className="muted client-contact">
              {contact.map((line, i) => (
                <div key={i}>{line}</div>
              ))}
            </div>
          ) : null}
        </div>
        <button
          type="button"
          className="btn btn-sm btn-danger-soft"
          onClick={() => setDeleting(true)}
        >
          <Icon name="trash" />
          Delete client
        </button>
      </section>

      <div className="stats-row client-stats">
        <ClientStatCard
          label="Total invoiced"
          lines={totals.map((t) => ({ currency: t.currency, amount: t.invoiced }))}
        />
        <ClientStatCard
          label="Total payments"
          dot="green"
          lines={totals.map((t) => ({ currency: t.currency, amount: t.paid }))}
        />
        <ClientStatCard
          label="Outstanding balance"
          dot="amber"
          lines={totals.map((t) => ({ currency: t.currency, amount: t.outstanding }))}
        />
      </div>

      <section className="card" aria-label="Invoice history">
        <div className="card-head">
          <h2>
            Invoice history <span className="faint history-count">{docs.length}</span>
          </h2>
        </div>
        {docs.length === 0 ? (
          <EmptyState icon="invoice" title="No invoices for this client yet" />
        ) : (
          <div className="table-wrap">
            <table className="table client-table" aria-rowcount={docs.length + 1}>
              <thead>
                <tr aria-rowindex={1}>
                  <th>Number</th>
                  <th>Date</th>
                  <th>Status</th>
                  <th className="table-money">Total</th>
                  <th className="table-money">Balance</th>
                </tr>
              </thead>
              <tbody ref={view.bodyRef}>
                <SpacerRow height={view.before} columns={5} />
                {docs.slice(view.start, view.end).map((doc, i) => (
                  <tr
                    key={doc.id}
                    aria-rowindex={view.start + i + 2}
                    className="clickable"
                    data-testid="history-row"
                    onClick={() => navigate(`/invoices/${doc.id}`)}
                  >
                    <td className="cell-strong nowrap">{doc.number}</td>
                    <td className="muted nowrap">{formatDate(doc.issue_date)}</td>
                    <td>
                      <StatusBadge status={historyStatus(doc)} />
                    </td>
                    <td className="table-money">{formatMoney(doc.grand_total, doc.currency)}</td>
                    <td className="table-money">
                      {doc.doc_type === 'invoice' ? (
                        formatMoney(balanceDue(doc), doc.currency)
                      ) : (
                        <span className="faint">—</span>
                      )}
                    </td>
                  </tr>
                ))}
                <SpacerRow height={view.after} columns={5} />
              </tbody>
            </table>
          </div>
        )}
      </section>

      {editing ? (
        <ClientForm
          client={client}
          onClose={() => setEditing(false)}
          onSaved={(saved) => {
            setData((d) => (d ? { ...d, client: saved } : d));
            bump();
          }}
        />
      ) : null}
      {statement ? (
        <StatementModal
          client={client}
          currencies={statementChoices}
          onClose={() => setStatement(false)}
        />
      ) : null}
      {deleting ? (
        <ConfirmDialog
          title={`Delete ${client.name}?`}
          message="Existing invoices keep the client's details and are not deleted."
          onConfirm={() => remove(client)}
          onClose={() => setDeleting(false)}
        />
      ) : null}
    </Layout>
  );
}
