import { formatDate, formatMoney } from '../../core';
import type { MadeInvoiceRow, ScheduleRow } from '../../core';
import { EmptyState, Modal, navigate, useApp, useLoad } from '../../shell';

export interface MadeInvoicesDialogProps {
  schedule: ScheduleRow;
  onClose: () => void;
}

/** The invoices a schedule has made that still exist, newest period first. */
export function MadeInvoicesDialog({ schedule, onClose }: MadeInvoicesDialogProps) {
  const { repo } = useApp();

  // A failed read shows the empty list rather than a lasting spinner.
  const rows = useLoad(
    () => repo.listMade(schedule.id).catch((): MadeInvoiceRow[] => []),
    [repo, schedule.id],
  );

  return (
    <Modal title={`Invoices made for ${schedule.client_name}`} onClose={onClose} width={560}>
      {rows && rows.length === 0 ? (
        <EmptyState
          icon="invoice"
          title="No invoices made yet"
          text={`The first is made on ${formatDate(schedule.next_issue_date)}.`}
        />
      ) : (
        <ul className="recent-list rec-made">
          {(rows ?? []).map((row) => (
            <li key={row.invoice_id}>
              <button
                type="button"
                className="recent-row"
                onClick={() => navigate(`/invoices/${row.invoice_id}`)}
              >
                <span className="recent-main">
                  <span className="recent-name">{row.number}</span>
                  <span className="recent-sub">
                    {formatDate(row.period_date)} · {row.state === 'Draft' ? 'Draft' : 'Sent'}
                  </span>
                </span>
                <span className="recent-amount money">
                  {formatMoney(row.grand_total, row.currency)}
                </span>
              </button>
            </li>
          ))}
        </ul>
      )}
    </Modal>
  );
}
