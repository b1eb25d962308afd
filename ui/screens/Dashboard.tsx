import { Layout } from '../shell/Layout';

export function Dashboard() {
  return (
    <Layout path="/" title="Dashboard">
      <div className="page-head">
        <div>
          <h1>Dashboard</h1>
        </div>
      </div>
    </Layout>
  );
}
