import { useCallback, useEffect, useRef, useState, type ReactNode } from 'react';
import { MAKER_LINK_TEXT, MAKER_URL, PRODUCT_NAME } from '../buildSettings';
import { AppLogo } from './AppLogo';
import { Icon } from './Icon';
import { initials } from './initials';
import { NavLink, type NavEntry } from './NavLink';
import { openMakerSite } from './openMakerSite';
import { navigate, useRoute } from './route';
import { useApp } from './session';
import { useTheme } from './theme';

export interface LayoutProps {
  /** Route of the screen's section; selects the highlighted sidebar entry. */
  path: string;
  title: ReactNode;
  actions?: ReactNode;
  children?: ReactNode;
}

const MAIN_ENTRIES: NavEntry[] = [
  { label: 'Dashboard', icon: 'dashboard', route: '/' },
  { label: 'Invoices', icon: 'invoice', route: '/invoices' },
  { label: 'Quotations', icon: 'quote', route: '/quotations' },
  { label: 'Credit notes', icon: 'credit', route: '/credit-notes' },
  { label: 'Payments', icon: 'wallet', route: '/payments' },
  { label: 'Clients', icon: 'users', route: '/clients' },
  { label: 'Items', icon: 'box', route: '/items' },
  { label: 'Recurring', icon: 'repeat', route: '/recurring' },
];
const SETTINGS_ENTRY: NavEntry = { label: 'Settings', icon: 'settings', route: '/settings' };

/** The route on which the narrow layout's drawer was left open, if any. */
let drawerOpenOn: string | null = null;

export function Layout({ path, title, actions, children }: LayoutProps) {
  const { settings, user, logout } = useApp();
  const { theme, toggle } = useTheme();
  const routePath = useRoute().path;
  // A screen's loading frame and the screen itself are two Layouts in turn: a
  // drawer opened while the screen was on its way stays open when it arrives.
  const [drawerOpen, setDrawerOpenState] = useState(() => drawerOpenOn === routePath);
  const setDrawerOpen = useCallback(
    (open: boolean) => {
      drawerOpenOn = open ? routePath : null;
      setDrawerOpenState(open);
    },
    [routePath],
  );

  // Going to another screen closes it.
  useEffect(() => {
    if (drawerOpenOn !== null && drawerOpenOn !== routePath) drawerOpenOn = null;
    setDrawerOpenState(drawerOpenOn === routePath);
  }, [routePath]);

  // The open drawer covers the page like a dialog, so Escape closes it too.
  const menuButton = useRef<HTMLButtonElement>(null);
  useEffect(() => {
    if (!drawerOpen) return undefined;
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Escape') return;
      setDrawerOpen(false);
      menuButton.current?.focus();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [drawerOpen, setDrawerOpen]);

  const businessName = settings.business_name || PRODUCT_NAME;
  const year = new Date().getFullYear();

  return (
    <div className={drawerOpen ? 'app drawer-open' : 'app'}>
      <aside className="sidebar" aria-label="Main menu">
        <div className="brand">
          {settings.logo ? (
            <img className="brand-logo" src={settings.logo} alt="" />
          ) : (
            <AppLogo size={30} />
          )}
          <span className="brand-name" title={businessName}>
            {businessName}
          </span>
        </div>
        <button
          type="button"
          className="btn btn-primary btn-new"
          onClick={() => navigate('/invoices/new')}
        >
          <Icon name="plus" />
          New invoice
        </button>
        <nav className="nav">
          {MAIN_ENTRIES.map((entry) => (
            <NavLink key={entry.route} entry={entry} path={path} />
          ))}
          <div className="nav-caption">Account</div>
          <NavLink entry={SETTINGS_ENTRY} path={path} />
        </nav>
        <div className="sidebar-bottom">
          <button type="button" className="nav-item" onClick={toggle}>
            <Icon name={theme === 'dark' ? 'sun' : 'moon'} />
            {theme === 'dark' ? 'Light mode' : 'Dark mode'}
          </button>
          <button
            type="button"
            className="nav-item"
            onClick={() => {
              setDrawerOpen(false);
              logout();
            }}
          >
            <Icon name="logout" />
            Log out
          </button>
          <div className="user-chip">
            <div className="avatar" aria-hidden="true">
              {initials(user.name)}
            </div>
            <div className="user-chip-text">
              <span className="user-chip-name" title={user.name}>
                {user.name}
              </span>
              <span className="user-chip-email" title={user.email}>
                {user.email}
              </span>
            </div>
          </div>
        </div>
      </aside>
      <div className="drawer-backdrop" onClick={() => setDrawerOpen(false)} />
      <div className="main">
        <header className="topbar">
          <button
            type="button"
            ref={menuButton}
            className="btn btn-icon menu-button"
            aria-label="Open menu"
            title="Open menu"
            onClick={() => setDrawerOpen(true)}
          >
            <Icon name="menu" size={20} />
          </button>
          <div className="topbar-title">{title}</div>
          {actions ? <div className="topbar-actions">{actions}</div> : null}
        </header>
        <main className="content">{children}</main>
        <footer className="footer">
          © {year} {PRODUCT_NAME}
          <span className="dot">·</span>
          <a href={MAKER_URL} onClick={openMakerSite}>
            {MAKER_LINK_TEXT}
          </a>
        </footer>
      </div>
    </div>
  );
}
