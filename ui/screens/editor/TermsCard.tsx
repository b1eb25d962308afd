import { Field } from '../../shell';

export interface TermsCardProps {
  terms: string;
  notes: string;
  isQuotation: boolean;
  onChange: (patch: { terms?: string; notes?: string }) => void;
}

/** Terms and notes printed at the foot of the document. */
export function TermsCard({ terms, notes, isQuotation, onChange }: TermsCardProps) {
  return (
    <section className="card ed-card">
      <div className="ed-card-body ed-grid-2">
        <Field label={isQuotation ? 'Terms' : 'Payment terms'}>
          <textarea
            className="textarea"
            rows={3}
            value={terms}
            onChange={(e) => onChange({ terms: e.target.value })}
          />
        </Field>
        <Field label="Notes">
          <textarea
            className="textarea"
            rows={3}
            placeholder="Bank details, thank-you note…"
            value={notes}
            onChange={(e) => onChange({ notes: e.target.value })}
          />
        </Field>
      </div>
    </section>
  );
}
