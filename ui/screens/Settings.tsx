import { Layout } from '../shell/Layout';

const TAB_LABELS: Record<string, string> = {
  business: 'Business profile',
  invoice: 'Invoice defaults',
  backup: 'Backup & data',
  account: 'Account & security',
};

export function Settings({ tab }: { tab: string }) {
  return (
    <Layout path="/settings" title="Settings">
      <div className="page-head">
        <div>
          <h1>Settings</h1>
          <p>{TAB_LABELS[tab] ?? TAB_LABELS.business}</p>
        </div>
      </div>
    </Layout>
  );
}
