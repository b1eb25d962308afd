import { AccountTab } from './AccountTab';
import { BackupTab } from './BackupTab';
import { BusinessTab } from './BusinessTab';
import { DefaultsTab } from './DefaultsTab';
import type { TabKey } from './tabs';

export interface TabContentProps {
  tab: TabKey;
}

export function TabContent({ tab }: TabContentProps) {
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
