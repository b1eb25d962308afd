import { Layout } from '../shell/Layout';

export function Clients() {
  return (
    <Layout path="/clients" title="Clients">
      <div className="page-head">
        <div>
          <h1>Clients</h1>
        </div>
      </div>
    </Layout>
  );
}
