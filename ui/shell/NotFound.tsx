import { Layout } from './Layout';

export function NotFound() {
  return (
    <Layout path="/not-found" title="Page not found">
      <div className="not-found">
        <h1>Page not found</h1>
        <a href="#/">Go to dashboard</a>
      </div>
    </Layout>
  );
}
