import { useId, type FormEvent, type ReactNode } from 'react';
import { DialogButtons } from './DialogButtons';
import { FormError } from './FormError';
import { Modal } from './Modal';
import { useAction } from './useAction';

export interface FormDialogProps {
  title: string;
  submitLabel: string;
  /** Saves; a rejection shows its message above the fields and keeps the dialog open. */
  onSubmit: () => Promise<unknown>;
  /** A problem with what was typed, found before saving; '' or null lets the save go on. */
  check?: () => string | null;
  onClose: () => void;
  /** Shown above the failure's message (a figure the form is about). */
  lead?: ReactNode;
  /** The form's class: 'stack' unless a dialog lays out its own. */
  className?: string;
  children: ReactNode;
}

/** A dialog around a form: Cancel and a submit button that reads "Saving…" while it works, and the failure's message on top. */
export function FormDialog({
  title,
  submitLabel,
  onSubmit,
  check,
  onClose,
  lead,
  className = 'stack',
  children,
}: FormDialogProps) {
  const formId = useId();
  const action = useAction('inline');

  function save(event: FormEvent) {
    event.preventDefault();
    if (action.busy) return;
    const problem = check?.();
    if (problem) {
      action.fail(problem);
      return;
    }
    void action.run(async () => {
      await onSubmit();
      onClose();
    });
  }

  return (
    <Modal
      title={title}
      onClose={onClose}
      footer={
        <DialogButtons onCancel={onClose}>
          <button type="submit" form={formId} className="btn btn-primary" disabled={action.busy}>
            {action.busy ? 'Saving…' : submitLabel}
          </button>
        </DialogButtons>
      }
    >
      <form id={formId} className={className} onSubmit={save} noValidate>
        {lead}
        <FormError text={action.error} />
        {children}
      </form>
    </Modal>
  );
}
