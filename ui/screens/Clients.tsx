import { useMemo } from 'react';
import { formatMoney } from '../core';
import type { ClientCurrencyTotal, ClientRow } from '../core';
import { ConfirmDialog, EmptyState, Icon, navigate, showToast, useApp, useLoad } from '../shell';
import { Layout } from '../shell/Layout';
import { CatalogueCard } from './catalogue/CatalogueCard';
import { NewButton } from './catalogue/NewButton';
import { useCatalogue } from './catalogue/useCatalogue';
import { ClientAvatar } from './clients/ClientAvatar';
import { ClientForm } from './clients/ClientForm';
import { clientMatches, summariesFromTotals } from './clients/clientFigures';
import { SpacerRow, useRowWindow } from './lists/rowWindow';
import './clients/clients.css';

interface Loaded {
  clients: ClientRow[];
  totals: ClientCurrencyTotal[];
}

export function Clients() {
  const { repo, version, bump } = useApp();
  const { search, setSearch, term, editing, setEditing, deleting, setDeleting } =
    useCatalogue<ClientRow>();

  // A failed load keeps the spinner; the next version change tries again.
  const data = useLoad(async (): Promise<Loaded> => {
    const [clients, totals] = await Promise.all([repo.listClients(), repo.clientCurrencyTotals()]);
    return { clients, totals };
  }, [repo, version]);

  const summaries = useMemo(() => summariesFromTotals(data?.totals ?? []), [data]);
  const shown = useMemo(
    () => (data?.clients ?? []).filter((c) => clientMatches(c, term)),
    [data, term],
  );
  const view = useRowWindow(shown.length);

  async function remove(client: ClientRow) {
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
            const summary = summaries.get(client.id);
            const owing = (summary?.outstanding ?? []).filter((o) => o.amount > 0);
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
                <td className="table-money">{summary?.invoices ?? 0}</td>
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
                    onClick={() => setEditing(client)}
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
        loaded={data !== null}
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
