import { useEffect, useRef, useState } from 'react';
import { Icon } from './Icon';

export interface CopyButtonProps {
  text: string;
  label: string;
}

type Outcome = 'idle' | 'copied' | 'failed';

// Long enough to be read, short enough that a second press shows a second sign.
const SIGN_MS = 2500;

/**
 * Puts `text` on the clipboard and says so on the button for a moment. A
 * clipboard that is missing (an insecure page, a denied permission) is said
 * too, so nobody leaves believing a key is saved that is not.
 */
export function CopyButton({ text, label }: CopyButtonProps) {
  const [outcome, setOutcome] = useState<Outcome>('idle');
  const timer = useRef<number | undefined>(undefined);
  useEffect(() => () => window.clearTimeout(timer.current), []);

  const show = (next: Outcome) => {
    setOutcome(next);
    window.clearTimeout(timer.current);
    timer.current = window.setTimeout(() => setOutcome('idle'), SIGN_MS);
  };

  async function copy() {
    try {
      if (!navigator.clipboard) throw new Error('no clipboard');
      await navigator.clipboard.writeText(text);
      show('copied');
    } catch {
      show('failed');
    }
  }

  const shown =
    outcome === 'copied'
      ? 'Copied'
      : outcome === 'failed'
        ? 'Could not copy: write it down'
        : label;
  return (
    <button
      type="button"
      className={outcome === 'copied' ? 'btn btn-copied' : 'btn'}
      onClick={() => void copy()}
    >
      <Icon name={outcome === 'copied' ? 'check' : 'copy'} />
      <span aria-live="polite">{shown}</span>
    </button>
  );
}
