import { Layout } from '../shell/Layout';

export function Payments() {
  return (
    <Layout path="/payments" title="Payments">
      <div className="page-head">
        <div>
          <h1>Payments</h1>
        </div>
      </div>
    </Layout>
  );
}
