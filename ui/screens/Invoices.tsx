import type { DocType } from '../core';
import { Layout } from '../shell/Layout';

export function Invoices({ docType }: { docType: DocType }) {
  const title = docType === 'quotation' ? 'Quotations' : 'Invoices';
  return (
    <Layout path={docType === 'quotation' ? '/quotations' : '/invoices'} title={title}>
      <div className="page-head">
        <div>
          <h1>{title}</h1>
        </div>
      </div>
    </Layout>
  );
}
