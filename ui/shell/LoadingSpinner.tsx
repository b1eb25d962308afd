export interface LoadingSpinnerProps {
  /** Centre the ring in the whole window (boot, settings load) instead of a block. */
  fullWindow?: boolean;
}

export function LoadingSpinner({ fullWindow = false }: LoadingSpinnerProps) {
  return (
    <div
      className={fullWindow ? 'spinner-window' : 'spinner-block'}
      role="progressbar"
      aria-label="Loading"
    >
      <div className="spinner" />
    </div>
  );
}
