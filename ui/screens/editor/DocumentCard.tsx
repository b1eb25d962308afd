import { CURRENCIES, TEMPLATES } from '../../core';
import type { DocType } from '../../core';
import { Field } from '../../shell';
import type { EditorDoc } from './editorModel';
import { docText } from './docText';

export interface DocumentCardProps {
  doc: EditorDoc;
  isNew: boolean;
  /** The stored state of an existing document (its label does not follow unsaved choices). */
  storedState: string | null;
  /** The currency the document was stored in, offered even when the list lacks it. */
  storedCurrency: string | null;
  onChange: (patch: Partial<EditorDoc>) => void;
  onSwitchType: (docType: DocType) => void;
  /** A recurring schedule's template: number and dates are given to each invoice when it is made. */
  forTemplate?: boolean;
  /** For a credit note, the number of the invoice it credits. */
  creditedNumber?: string | null;
}

/** Side card: kind, number, dates, currency and template of the document. */
export function DocumentCard(props: DocumentCardProps) {
  const {
    doc,
    isNew,
    storedState,
    storedCurrency,
    onChange,
    onSwitchType,
    forTemplate,
    creditedNumber,
  } = props;
  const quote = doc.doc_type === 'quotation';
  const credit = doc.doc_type === 'credit_note';
  const codes = CURRENCIES.map((c) => c.code);
  if (storedCurrency && !codes.includes(storedCurrency)) codes.unshift(storedCurrency);
  const text = docText(doc, onChange);
  return (
    <section className="card ed-card ed-side-card">
      {credit ? (
        <p className="ed-credit-of" data-testid="credit-of">
          Credit note for invoice <strong>{creditedNumber ?? '—'}</strong>
        </p>
      ) : (
        <div className="ed-segmented" role="group" aria-label="Document type">
          {(['invoice', 'quotation'] as const).map((t) => (
            <button
              key={t}
              type="button"
              className={doc.doc_type === t ? 'ed-seg ed-seg-on' : 'ed-seg'}
              aria-pressed={doc.doc_type === t}
              disabled={!isNew}
              onClick={() => onSwitchType(t)}
            >
              {t === 'invoice' ? 'Invoice' : 'Quotation'}
            </button>
          ))}
        </div>
      )}
      {forTemplate ? (
        <p className="ed-small ed-faint">
          Each invoice made from this template takes the next invoice number, its period's date, and
          the business details of that day.
        </p>
      ) : (
        <Field
          label={quote ? 'Quotation number' : credit ? 'Credit note number' : 'Invoice number'}
          hint={isNew ? 'Generated automatically. You can change it.' : undefined}
        >
          <input className="input" {...text('number')} />
        </Field>
      )}
      <div className="ed-grid-2">
        {!forTemplate && (
          <Field label="Date">
            <input className="input" type="date" {...text('issue_date')} />
          </Field>
        )}
        {!forTemplate && !credit && (
          <Field label={quote ? 'Valid until' : 'Due date'}>
            <input className="input" type="date" {...text('due_date')} />
          </Field>
        )}
        <Field label="Currency" hint={credit ? 'The invoice’s currency.' : undefined}>
          <select className="select" disabled={credit} {...text('currency')}>
            {codes.map((code) => (
              <option key={code} value={code}>
                {code}
              </option>
            ))}
          </select>
        </Field>
        <Field label="Template">
          <select className="select" {...text('template')}>
            {TEMPLATES.map(([value, label]) => (
              <option key={value} value={value}>
                {label}
              </option>
            ))}
          </select>
        </Field>
      </div>
      {storedState !== null && !credit && (
        <p className="ed-small ed-faint">
          Status: {storedState === 'Draft' ? 'Draft' : 'Issued'} · payment status updates
          automatically from recorded payments.
        </p>
      )}
    </section>
  );
}
