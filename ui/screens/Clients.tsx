import { useMemo } from 'react';
import { formatMoney } from '../core';
import type { ClientRow } from '../core';
import {
  ConfirmDialog,
  EmptyState,
  errorMessage,
  Icon,
  navigate,
  showToast,
  useApp,
  useLoad,
} from '../shell';
import { Layout } from '../shell/Layout';
import { CatalogueCard } from './catalogue/CatalogueCard';
import { NewButton } from './catalogue/NewButton';
import { useCatalogue } from './catalogue/useCatalogue';
import { ClientAvatar } from './clients/ClientAvatar';
import { ClientForm } from './clients/ClientForm';
import { clientEntries, clientMatches, type ClientListEntry } from './clients/clientFigures';
import { SpacerRow, useRowWindow } from './lists/rowWindow';
import './clients/clients.css';

export function Clients() {
  const { repo, version, bump } = useApp();
  const { search, setSearch, term, editing, setEditing, deleting, setDeleting } = useCatalogue<
    ClientRow,
    ClientListEntry
  >();

  // A failed load keeps the spinner; the next version change tries again.
  const clients = useLoad(async () => clientEntries(await repo.clientListRows()), [repo, version]);
  const shown = useMemo(
    () => (clients ?? []).filter((c) => clientMatches(c, term)),
    [clients, term],
  );
  const view = useRowWindow(shown.length);

  // The list reads only what it shows; the form gets the whole client, as stored now.
  async function edit(id: string) {
    try {
      const client = await repo.getClient(id);
      if (client) setEditing(client);
      else showToast('Client not found.', 'error');
    } catch (error) {
      showToast(errorMessage(error), 'error');
    }
  }

  async function remove(client: ClientListEntry) {
    await repo.deleteClient(client.id);
    showToast('Client deleted');
    bump();
  }

  const newButton = (label: string) => <NewButton label={label} onClick={() => setEditing(null)} />;

  const table = (
    <div className="table-wrap">
      <table className="table client-table" aria-rowcount={shown.length + 1}>
        <thead>
          <tr aria-rowindex={1}>
            <th>Client</th>
            <th className="hide-narrow">Contact</th>
            <th className="table-money">Invoices</th>
            <th className="table-money">Outstanding</th>
            <th className="cell-actions" />
          </tr>
        </thead>
        <tbody ref={view.bodyRef}>
          <SpacerRow height={view.before} columns={5} />
          {shown.slice(view.start, view.end).map((client, i) => {
            const { owing } = client;
            return (
              <tr
                key={client.id}
                aria-rowindex={view.start + i + 2}
                className="clickable"
                data-testid="client-row"
                onClick={() => navigate(`/clients/${client.id}`)}
              >
                <td>
                  <div className="client-cell">
                    <ClientAvatar name={client.name} />
                    <div className="client-cell-text">
                      <span className="cell-strong">{client.name}</span>
                      {client.company ? <span className="cell-sub">{client.company}</span> : null}
                    </div>
                  </div>
                </td>
                <td className="hide-narrow muted">
                  <div className="client-cell-text">
                    <span>{client.email}</span>
                    {client.phone ? <span className="cell-sub">{client.phone}</span> : null}
                  </div>
                </td>
                <td className="table-money">{client.invoices}</td>
                <td className="table-money" data-testid="client-outstanding">
                  {owing.length === 0 ? (
                    <span className="faint">—</span>
                  ) : (
                    owing.map((o) => (
                      <div key={o.currency} className="owing">
                        {formatMoney(o.amount, o.currency)}
                      </div>
                    ))
                  )}
                </td>
                <td className="cell-actions" onClick={(e) => e.stopPropagation()}>
                  <div className="row-actions">
                    <button
                      type="button"
                      className="btn btn-icon"
                      title="New invoice"
                      aria-label="New invoice"
                      onClick={() =>
                        navigate(`/invoices/new?client=${encodeURIComponent(client.id)}`)
                      }
                    >
                      <Icon name="plus" />
                    </button>
                    <button
                      type="button"
                      className="btn btn-icon"
                      title="Edit"
                      aria-label="Edit"
                      onClick={() => void edit(client.id)}
                    >
                      <Icon name="edit" />
                    </button>
                    <button
                      type="button"
                      className="btn btn-icon danger icon-red"
                      title="Delete"
                      aria-label="Delete"
                      onClick={() => setDeleting(client)}
                    >
                      <Icon name="trash" />
                    </button>
                  </div>
                </td>
              </tr>
            );
          })}
          <SpacerRow height={view.after} columns={5} />
        </tbody>
      </table>
    </div>
  );

  return (
    <Layout path="/clients" title="Clients" actions={newButton('New client')}>
      <div className="page-head">
        <div>
          <h1>Clients</h1>
          <p>Saved clients fill in automatically when you create an invoice.</p>
        </div>
      </div>
      <CatalogueCard
        noun="clients"
        search={search}
        onSearch={setSearch}
        loaded={clients !== null}
        shownCount={shown.length}
        empty={
          <EmptyState
            icon="users"
            title="No clients yet"
            text="Add a client, or just create an invoice – the client is saved automatically."
            action={newButton('Add client')}
          />
        }
      >
        {table}
      </CatalogueCard>
      {editing !== undefined ? (
        <ClientForm client={editing} onClose={() => setEditing(undefined)} onSaved={() => bump()} />
      ) : null}
      {deleting ? (
        <ConfirmDialog
          title={`Delete ${deleting.name}?`}
          message="The client will be removed from your list. Existing invoices keep the client's details and are not deleted."
          onConfirm={() => remove(deleting)}
          onClose={() => setDeleting(null)}
        />
      ) : null}
    </Layout>
  );
}
