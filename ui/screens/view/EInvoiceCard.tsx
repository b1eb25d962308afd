import type { EInvoiceSyntax } from '../../core';
import { Icon, Modal } from '../../shell';

export interface EInvoiceCardProps {
  embed: boolean;
  syntax: EInvoiceSyntax;
  busy: boolean;
  onEmbedChange: (embed: boolean) => void;
  onSyntaxChange: (syntax: EInvoiceSyntax) => void;
  onDownload: () => void;
}

/** The e-invoice choices of an issued invoice or credit note; both are remembered in the settings. */
export function EInvoiceCard({
  embed,
  syntax,
  busy,
  onEmbedChange,
  onSyntaxChange,
  onDownload,
}: EInvoiceCardProps) {
  return (
    <section className="card iv-card" aria-label="E-invoice">
      <div className="iv-card-head">
        <h2>E-invoice</h2>
      </div>
      <div className="iv-stack">
        <label className="check">
          <input
            type="checkbox"
            checked={embed}
            onChange={(e) => onEmbedChange(e.target.checked)}
          />
          Embed the e-invoice in the PDF (Factur-X)
        </label>
        <select
          className="select"
          aria-label="E-invoice format"
          value={syntax}
          onChange={(e) => onSyntaxChange(e.target.value === 'ubl' ? 'ubl' : 'cii')}
        >
          <option value="cii">CII (Factur-X, ZUGFeRD)</option>
          <option value="ubl">UBL 2.1 (Peppol)</option>
        </select>
        <button type="button" className="btn iv-wide" disabled={busy} onClick={onDownload}>
          <Icon name="download" size={16} />
          Download e-invoice (XML)
        </button>
      </div>
      <p className="iv-faint iv-small">EN 16931, checked before it is saved.</p>
    </section>
  );
}

export interface EInvoiceProblemsProps {
  problems: readonly string[];
  onClose: () => void;
}

/** What an e-invoice still lacks, instead of a file that would be refused. */
export function EInvoiceProblems({ problems, onClose }: EInvoiceProblemsProps) {
  return (
    <Modal
      title="The e-invoice needs more details"
      onClose={onClose}
      width={460}
      footer={
        <button type="button" className="btn btn-primary" data-autofocus onClick={onClose}>
          OK
        </button>
      }
    >
      <p className="muted">No file was saved. Please complete these first:</p>
      <ul className="iv-problems">
        {problems.map((problem) => (
          <li key={problem}>{problem}</li>
        ))}
      </ul>
    </Modal>
  );
}
