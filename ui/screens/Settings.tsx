import { navigate } from '../shell';
import { Layout } from '../shell/Layout';
import { AccountTab } from './settings/AccountTab';
import { BackupTab } from './settings/BackupTab';
import { BusinessTab } from './settings/BusinessTab';
import { DefaultsTab } from './settings/DefaultsTab';
import './settings/settings.css';

export interface SettingsProps {
  tab: string;
}

const TABS = [
  { key: 'business', label: 'Business profile' },
  { key: 'invoice', label: 'Invoice defaults' },
  { key: 'backup', label: 'Backup & data' },
  { key: 'account', label: 'Account & security' },
] as const;

type TabKey = (typeof TABS)[number]['key'];

function tabKey(tab: string): TabKey {
  return TABS.find((t) => t.key === tab)?.key ?? 'business';
}

// Each tab is its own component, so moving to another tab drops the one
// left behind with its unsaved edits, a pending restore or a shown key.
function TabContent({ tab }: { tab: TabKey }) {
  switch (tab) {
    case 'invoice':
      return <DefaultsTab />;
    case 'backup':
      return <BackupTab />;
    case 'account':
      return <AccountTab />;
    default:
      return <BusinessTab />;
  }
}

export function Settings({ tab }: SettingsProps) {
  const current = tabKey(tab);
  return (
    <Layout path="/settings" title="Settings">
      <div className="page-head">
        <div>
          <h1>Settings</h1>
          <p>Your business details, defaults, data and account.</p>
        </div>
      </div>
      <div className="settings-tabs" role="tablist" aria-label="Settings sections">
        {TABS.map((t) => (
          <button
            key={t.key}
            type="button"
            role="tab"
            aria-selected={t.key === current}
            className={t.key === current ? 'settings-tab active' : 'settings-tab'}
            onClick={() => navigate(`/settings?tab=${t.key}`)}
          >
            {t.label}
          </button>
        ))}
      </div>
      <div role="tabpanel" aria-label={TABS.find((t) => t.key === current)?.label}>
        <TabContent key={current} tab={current} />
      </div>
    </Layout>
  );
}
