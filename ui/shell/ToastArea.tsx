import { useToasts } from './toast';

export function ToastArea() {
  const toasts = useToasts();
  return (
    <div className="toast-area" role="status" aria-live="polite">
      {toasts.map((t) => (
        <div
          key={t.id}
          className={t.kind === 'error' ? 'toast toast-error' : 'toast'}
          data-kind={t.kind}
        >
          {t.text}
        </div>
      ))}
    </div>
  );
}
