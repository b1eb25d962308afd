import { Layout } from '../shell/Layout';

export function ClientProfile({ id }: { id: string }) {
  return (
    <Layout path="/clients" title="Client">
      <div className="page-head">
        <div>
          <h1>Client {id}</h1>
        </div>
      </div>
    </Layout>
  );
}
