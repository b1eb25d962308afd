import { navigate } from '../shell';
import { Layout } from '../shell/Layout';
import { TabContent } from './settings/TabContent';
import { TABS, tabKey } from './settings/tabs';
import './settings/settings.css';

export interface SettingsProps {
  tab: string;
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
        {/* Keyed by tab: moving to another tab drops the one left behind with its
            unsaved edits, a pending restore or a shown key. */}
        <TabContent key={current} tab={current} />
      </div>
    </Layout>
  );
}
