import { useRef, type ChangeEvent } from 'react';
import { Icon, errorMessage, showToast } from '../../shell';
import { readLogoImage } from '../image';

export interface LogoStripProps {
  logo: string;
  onChange: (logo: string) => void;
}

/** The business logo in the profile form; a change is saved with the form. */
export function LogoStrip({ logo, onChange }: LogoStripProps) {
  const input = useRef<HTMLInputElement>(null);

  async function picked(event: ChangeEvent<HTMLInputElement>) {
    const file = event.target.files?.[0];
    // Reset so that picking the same file again fires a change.
    event.target.value = '';
    if (!file) return;
    try {
      onChange(await readLogoImage(file));
    } catch (e) {
      showToast(errorMessage(e), 'error');
    }
  }

  return (
    <div className="logo-strip">
      {logo ? (
        <img className="logo-box" src={logo} alt="Business logo" />
      ) : (
        <div className="logo-box logo-empty">
          <Icon name="upload" size={20} />
        </div>
      )}
      <div className="logo-text">
        <strong>Business logo</strong>
        <span className="faint small">PNG or JPG, resized automatically.</span>
      </div>
      <div className="logo-buttons">
        <input
          ref={input}
          type="file"
          accept="image/*"
          hidden
          aria-label="Logo file"
          onChange={picked}
        />
        <button type="button" className="btn btn-sm" onClick={() => input.current?.click()}>
          <Icon name="upload" size={16} />
          Upload
        </button>
        {logo ? (
          <button type="button" className="btn btn-sm btn-ghost" onClick={() => onChange('')}>
            Remove
          </button>
        ) : null}
      </div>
    </div>
  );
}
