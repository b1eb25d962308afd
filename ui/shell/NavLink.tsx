import { Icon } from './Icon';

export interface NavEntry {
  label: string;
  icon: string;
  route: string;
}

/** The highlight rule: "/" only for exactly "/", the others for every path under them. */
export function isActive(route: string, path: string): boolean {
  return route === '/' ? path === '/' : path.startsWith(route);
}

export interface NavLinkProps {
  entry: NavEntry;
  /** The section route the screen gave to Layout. */
  path: string;
}

export function NavLink({ entry, path }: NavLinkProps) {
  const active = isActive(entry.route, path);
  return (
    <a
      href={`#${entry.route}`}
      className={active ? 'nav-item active' : 'nav-item'}
      aria-current={active ? 'page' : undefined}
    >
      <Icon name={entry.icon} />
      {entry.label}
    </a>
  );
}
