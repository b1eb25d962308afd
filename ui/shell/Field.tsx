import { cloneElement, isValidElement, useId, type ReactElement, type ReactNode } from 'react';

export interface FieldProps {
  label: ReactNode;
  hint?: ReactNode;
  className?: string;
  children: ReactNode;
}

type ControlProps = { id?: string; 'aria-describedby'?: string };

// The caption is a real <label> tied to the control by id, so a click on it
// focuses the control and the control's accessible name is just the caption.
export function Field({ label, hint, className, children }: FieldProps) {
  const generated = useId();
  let control = children;
  let controlId: string | undefined;
  const hintId = hint ? `${generated}-hint` : undefined;
  if (isValidElement(children)) {
    const element = children as ReactElement<ControlProps>;
    controlId = element.props.id ?? generated;
    control = cloneElement(element, {
      id: controlId,
      'aria-describedby': hintId ?? element.props['aria-describedby'],
    });
  }
  return (
    <div className={className ? `field ${className}` : 'field'}>
      <label className="field-label" htmlFor={controlId}>
        {label}
      </label>
      {control}
      {hint ? (
        <div className="field-hint" id={hintId}>
          {hint}
        </div>
      ) : null}
    </div>
  );
}
