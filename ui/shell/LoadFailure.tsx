import { EmptyState } from './EmptyState';

export interface LoadFailureProps {
  /** What could not be read, e.g. "Could not load the invoice". */
  title: string;
  message: string;
  onRetry: () => void;
  /** Where "Back" leads, as a route path. */
  backPath: string;
  backLabel: string;
}

/** A screen whose read failed: the reason in the screen's place, a retry and a way out. */
export function LoadFailure({ title, message, onRetry, backPath, backLabel }: LoadFailureProps) {
  return (
    <div role="alert">
      <EmptyState
        icon="invoice"
        title={title}
        text={message}
        action={
          <div className="load-failure-actions">
            <button type="button" className="btn btn-primary" onClick={onRetry}>
              Try again
            </button>
            <a className="btn" href={`#${backPath}`}>
              {backLabel}
            </a>
          </div>
        }
      />
    </div>
  );
}
