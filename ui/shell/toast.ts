import { useSyncExternalStore } from 'react';

export type ToastKind = 'ok' | 'error';

export interface Toast {
  id: number;
  text: string;
  kind: ToastKind;
}

export const TOAST_MS: Record<ToastKind, number> = { ok: 2800, error: 5000 };

let toasts: Toast[] = [];
const listeners = new Set<() => void>();

function publish(next: Toast[]): void {
  toasts = next;
  for (const listener of listeners) listener();
}

/** Shows a short message at the bottom right; errors stay longer. */
export function showToast(text: string, kind: ToastKind = 'ok'): void {
  const toast: Toast = { id: Date.now() + Math.random(), text, kind };
  publish([...toasts, toast]);
  window.setTimeout(() => publish(toasts.filter((t) => t.id !== toast.id)), TOAST_MS[kind]);
}

/** The text to show for a failure: an error's message, else the value as text. */
export function errorMessage(error: unknown): string {
  if (error instanceof Error) return error.message;
  if (
    typeof error === 'object' &&
    error !== null &&
    typeof (error as { message?: unknown }).message === 'string'
  ) {
    return (error as { message: string }).message;
  }
  return String(error);
}

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

export function useToasts(): Toast[] {
  return useSyncExternalStore(subscribe, () => toasts);
}
