import { useId, useState, type ReactNode } from 'react';
import { Icon } from './Icon';

export interface DisclosureProps {
  title: string;
  /** A short line beside the title saying who needs what is inside. */
  hint?: string;
  /** Given, the caller keeps the state (other parts of its screen follow it); else it starts closed. */
  open?: boolean;
  onToggle?: (open: boolean) => void;
  children: ReactNode;
}

/** A group of fields behind a button, closed until someone opens it. */
export function Disclosure({ title, hint, open, onToggle, children }: DisclosureProps) {
  const [ownOpen, setOwnOpen] = useState(false);
  const bodyId = useId();
  const shown = open ?? ownOpen;
  const toggle = () => {
    setOwnOpen(!shown);
    onToggle?.(!shown);
  };
  return (
    <div className="disclosure">
      <button
        type="button"
        className="disclosure-head"
        aria-expanded={shown}
        aria-controls={bodyId}
        onClick={toggle}
      >
        <Icon name="chevron" size={16} />
        {title}
        {hint && <span className="disclosure-hint">{hint}</span>}
      </button>
      {shown && (
        <div className="disclosure-body" id={bodyId}>
          {children}
        </div>
      )}
    </div>
  );
}
