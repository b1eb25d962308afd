import { createContext, useEffect, useLayoutEffect, useRef, useState, type ReactNode } from 'react';
import { MAKER_LINK_TEXT, MAKER_URL, PRODUCT_NAME } from '../buildSettings';
import { AppLogo } from './AppLogo';
import { Icon } from './Icon';
import { initials } from './initials';
import { NavLink, type NavEntry } from './NavLink';
import { openMakerSite } from './openMakerSite';
import { navigate, useRoute } from './route';
import { useApp } from './session';
import { useTheme } from './theme';

/** Where a screen's `Layout` puts its parts inside the frame. */
export interface FrameSlots {
  title: HTMLElement;
  /** The top bar: the screen's actions follow its title there. */
  topbar: HTMLElement;
  content: HTMLElement;
  /** Highlights the sidebar entry of the shown screen's section. */
  setPath: (path: string) => void;
}

export const FrameContext = createContext<FrameSlots | null>(null);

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

export interface AppFrameProps {
  /** The screens; each fills the frame through its `Layout`. */
  children: ReactNode;
}

/**
 * The sidebar, top bar and footer around every signed-in screen. It stays
 * mounted while the screens come and go, so a route change builds and lays
 * out only the new screen's part of the page, not the whole window again.
 */
export function AppFrame({ children }: AppFrameProps) {
  const { settings, user, logout } = useApp();
  const { theme, toggle } = useTheme();
  const routePath = useRoute().path;
  const [path, setPath] = useState('');
  // The route on which the narrow layout's drawer was opened: going to another
  // screen closes it, while a screen still loading keeps it open when it arrives.
  const [drawerOpenOn, setDrawerOpenOn] = useState<string | null>(null);
  const drawerOpen = drawerOpenOn === routePath;

  const title = useRef<HTMLDivElement>(null);
  const topbar = useRef<HTMLElement>(null);
  const content = useRef<HTMLElement>(null);
  const [slots, setSlots] = useState<FrameSlots | null>(null);
  useLayoutEffect(() => {
    setSlots({
      title: title.current!,
      topbar: topbar.current!,
      content: content.current!,
      setPath,
    });
  }, []);

  // The open drawer covers the page like a dialog, so Escape closes it too.
  const menuButton = useRef<HTMLButtonElement>(null);
  useEffect(() => {
    if (!drawerOpen) return undefined;
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Escape') return;
      setDrawerOpenOn(null);
      menuButton.current?.focus();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [drawerOpen]);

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
              setDrawerOpenOn(null);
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
      <div className="drawer-backdrop" onClick={() => setDrawerOpenOn(null)} />
      <div className="main">
        <header className="topbar" ref={topbar}>
          <button
            type="button"
            ref={menuButton}
            className="btn btn-icon menu-button"
            aria-label="Open menu"
            title="Open menu"
            onClick={() => setDrawerOpenOn(routePath)}
          >
            <Icon name="menu" size={20} />
          </button>
          <div className="topbar-title" ref={title} />
        </header>
        <main className="content" ref={content} />
        <footer className="footer">
          © {year} {PRODUCT_NAME}
          <span className="dot">·</span>
          <a href={MAKER_URL} onClick={openMakerSite}>
            {MAKER_LINK_TEXT}
          </a>
        </footer>
      </div>
      {/* The screen draws nothing here: its parts go into the slots above. */}
      {slots ? <FrameContext.Provider value={slots}>{children}</FrameContext.Provider> : null}
    </div>
  );
}
