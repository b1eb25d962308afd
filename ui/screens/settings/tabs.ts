export const TABS = [
  { key: 'business', label: 'Business profile' },
  { key: 'invoice', label: 'Invoice defaults' },
  { key: 'backup', label: 'Backup & data' },
  { key: 'account', label: 'Account & security' },
] as const;

export type TabKey = (typeof TABS)[number]['key'];

/** The tab a `tab` query names; anything unknown (or none) is the business profile. */
export function tabKey(tab: string | null | undefined): TabKey {
  return TABS.find((t) => t.key === tab)?.key ?? 'business';
}
