import { useRef } from 'react';
import type { ChangeEvent } from 'react';
import { Field, showToast, errorMessage } from '../../shell';
import { readLogoImage } from '../image';
import { nameCutHint } from './editorModel';
import type { EditorDoc } from './editorModel';
import { docText } from './docText';

export interface BusinessCardProps {
  doc: EditorDoc;
  typeWord: string;
  open: boolean;
  onToggle: () => void;
  onChange: (patch: Partial<EditorDoc>) => void;
}

/** "From": the business details copied onto this one document. */
export function BusinessCard({ doc, typeWord, open, onToggle, onChange }: BusinessCardProps) {
  const fileInput = useRef<HTMLInputElement>(null);

  const onFile = (e: ChangeEvent<HTMLInputElement>) => {
    const file = e.target.files?.[0];
    // Clear the chooser so picking the same file again still fires a change.
    e.target.value = '';
    if (!file) return;
    readLogoImage(file)
      .then((url) => onChange({ biz_logo: url }))
      .catch((err: unknown) => showToast(errorMessage(err), 'error'));
  };

  const text = docText(doc, onChange);

  return (
    <section className="card ed-card">
      <div className="ed-card-head">
        <h2>From</h2>
        <span className="ed-faint ed-ellipsis">{doc.biz_name || 'Your business'}</span>
        <button
          type="button"
          className="btn btn-ghost btn-sm ed-head-end"
          aria-expanded={open}
          onClick={onToggle}
        >
          {open ? 'Hide' : 'Edit details'}
        </button>
      </div>
      {open && (
        <div className="ed-card-body">
          <div className="ed-logo-strip">
            <div className="ed-logo-box">
              {doc.biz_logo ? (
                <img src={doc.biz_logo} alt="Logo" />
              ) : (
                <span className="ed-faint">No logo</span>
              )}
            </div>
            <button type="button" className="btn btn-sm" onClick={() => fileInput.current?.click()}>
              Upload logo
            </button>
            {doc.biz_logo && (
              <button
                type="button"
                className="btn btn-ghost btn-sm"
                onClick={() => onChange({ biz_logo: '' })}
              >
                Remove
              </button>
            )}
            <input ref={fileInput} type="file" accept="image/*" hidden onChange={onFile} />
          </div>
          <div className="ed-grid-2">
            <Field label="Business name" hint={nameCutHint(doc.biz_name)}>
              <input className="input" {...text('biz_name')} />
            </Field>
            <Field label="Email">
              <input className="input" type="email" {...text('biz_email')} />
            </Field>
            <Field label="Phone">
              <input className="input" {...text('biz_phone')} />
            </Field>
            <Field label="Website">
              <input className="input" {...text('biz_website')} />
            </Field>
            <Field label="Tax ID (optional)">
              <input className="input" {...text('biz_tax_id')} />
            </Field>
          </div>
          <Field label="Address">
            <textarea className="textarea ed-rows-2" rows={2} {...text('biz_address')} />
          </Field>
          <p className="ed-small ed-faint">
            These details apply to this {typeWord} only. Change the defaults in Settings.
          </p>
        </div>
      )}
    </section>
  );
}
