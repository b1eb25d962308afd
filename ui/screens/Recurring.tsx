import { useState } from 'react';
import { describeFrequency, formatDate, formatMoney, scheduleStatus } from '../core';
import type { ScheduleRow } from '../core';
import {
  ConfirmDialog,
  EmptyState,
  Icon,
  LoadingSpinner,
  StatusBadge,
  errorMessage,
  navigate,
  showToast,
  useApp,
  useLoad,
} from '../shell';
import { Layout } from '../shell/Layout';
import { runDueInvoices } from '../shell/dueInvoices';
import { RowAction } from './lists/RowAction';
import { MadeInvoicesDialog } from './recurring/MadeInvoicesDialog';
import { ScheduleForm } from './recurring/ScheduleForm';
import './dashboard/dashboard.css';
import './lists/lists.css';
import './recurring/recurring.css';

export function Recurring() {
  const { repo, version, bump } = useApp();
  const [editing, setEditing] = useState<ScheduleRow | null>(null);
  const [deleting, setDeleting] = useState<ScheduleRow | null>(null);
  const [showing, setShowing] = useState<ScheduleRow | null>(null);
  const [running, setRunning] = useState(false);

  const schedules = useLoad(() => repo.listSchedules(), [repo, version]);

  async function makeNow() {
    setRunning(true);
    await runDueInvoices(repo, false);
    setRunning(false);
    bump();
  }

  async function toggle(schedule: ScheduleRow) {
    try {
      const resume = !Number(schedule.active);
      await repo.setScheduleActive(schedule.id, resume);
      showToast(resume ? 'Schedule resumed' : 'Schedule paused');
      bump();
    } catch (e) {
      showToast(errorMessage(e), 'error');
    }
  }

  async function remove(schedule: ScheduleRow) {
    await repo.deleteSchedule(schedule.id);
    showToast('Schedule deleted');
    bump();
  }

  function body() {
    if (!schedules) return <LoadingSpinner />;
    if (schedules.length === 0) {
      return (
        <EmptyState
          icon="repeat"
          title="No recurring invoices yet"
          text={
            'Open an invoice you send regularly and choose "Make recurring". Its copies are made on schedule, also for the periods the program was closed.'
          }
          action={
            <button type="button" className="btn" onClick={() => navigate('/invoices')}>
              <Icon name="invoice" />
              Go to invoices
            </button>
          }
        />
      );
    }
    return (
      <div className="table-wrap">
        <table className="table rec-table">
          <thead>
            <tr>
              <th>Client</th>
              <th className="table-money">Amount</th>
              <th className="hide-narrow">Frequency</th>
              <th>Next issue</th>
              <th>Status</th>
              <th className="cell-actions" />
            </tr>
          </thead>
          <tbody>
            {schedules.map((s) => {
              const status = scheduleStatus(s);
              return (
                <tr key={s.id} data-testid="schedule-row">
                  <td>
                    <span className="cell-strong">{s.client_name}</span>
                    <span className="cell-sub">
                      {s.made_count === 1 ? '1 invoice made' : `${s.made_count} invoices made`}
                    </span>
                  </td>
                  <td className="table-money">{formatMoney(s.grand_total, s.currency)}</td>
                  <td className="hide-narrow">{describeFrequency(s, s.next_issue_date)}</td>
                  <td>
                    {status === 'Ended' ? (
                      <span className="faint">—</span>
                    ) : (
                      formatDate(s.next_issue_date)
                    )}
                  </td>
                  <td>
                    <StatusBadge status={status} />
                    {s.last_error ? (
                      <span className="rec-error" role="note">
                        {s.last_error}
                      </span>
                    ) : null}
                  </td>
                  <td className="cell-actions">
                    <RowAction icon="invoice" label="Invoices made" onClick={() => setShowing(s)} />
                    <RowAction icon="edit" label="Edit schedule" onClick={() => setEditing(s)} />
                    <RowAction
                      icon="copy"
                      label="Edit template"
                      onClick={() => navigate(`/recurring/${s.id}/template`)}
                    />
                    <RowAction
                      icon={Number(s.active) ? 'pause' : 'play'}
                      label={Number(s.active) ? 'Pause' : 'Resume'}
                      onClick={() => void toggle(s)}
                    />
                    <RowAction icon="trash" label="Delete" danger onClick={() => setDeleting(s)} />
                  </td>
                </tr>
              );
            })}
          </tbody>
        </table>
      </div>
    );
  }

  return (
    <Layout
      path="/recurring"
      title="Recurring"
      actions={
        <button
          type="button"
          className="btn btn-primary"
          disabled={running}
          onClick={() => void makeNow()}
        >
          <Icon name="repeat" />
          {running ? 'Making…' : 'Make due invoices now'}
        </button>
      }
    >
      <div className="page-head">
        <div>
          <h1>Recurring invoices</h1>
          <p>Invoices made for you on a schedule. Due ones are made when you sign in.</p>
        </div>
      </div>
      <div className="card">{body()}</div>
      {editing ? (
        <ScheduleForm
          title="Edit schedule"
          initial={editing}
          submitLabel="Save schedule"
          onSubmit={async (input) => {
            const saved = await repo.updateScheduleSettings(editing.id, input);
            showToast('Schedule saved');
            bump();
            return saved;
          }}
          onClose={() => setEditing(null)}
        />
      ) : null}
      {showing ? <MadeInvoicesDialog schedule={showing} onClose={() => setShowing(null)} /> : null}
      {deleting ? (
        <ConfirmDialog
          title={`Delete the schedule for ${deleting.client_name}?`}
          message="No more invoices will be made from it. The invoices it already made are kept."
          onConfirm={() => remove(deleting)}
          onClose={() => setDeleting(null)}
        />
      ) : null}
    </Layout>
  );
}
