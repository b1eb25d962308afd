import type { ReactNode } from 'react';

export interface DialogButtonsProps {
  onCancel: () => void;
  /** Where the dialog's focus starts: on Cancel for a dialog that confirms a loss. */
  focus?: 'cancel';
  /** The dialog's own buttons, after Cancel. */
  children: ReactNode;
}

/** A dialog's footer: Cancel, then what the dialog does. */
export function DialogButtons({ onCancel, focus, children }: DialogButtonsProps) {
  return (
    <>
      <button
        type="button"
        className="btn"
        data-autofocus={focus === 'cancel' ? true : undefined}
        onClick={onCancel}
      >
        Cancel
      </button>
      {children}
    </>
  );
}
