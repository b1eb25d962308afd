import { lazy, Suspense, useEffect, type ReactElement } from 'react';
import type { DocType } from '../core';
import { AppFrame } from './AppFrame';
import { GoHome } from './GoHome';
import { Layout } from './Layout';
import { LoadingSpinner } from './LoadingSpinner';
import { pathSegments, useRoute, type Route } from './route';

// Every screen is its own chunk. The loaders are kept so that the session can
// warm them all once the first screen is up, and later navigation rarely waits.
const loaders = {
  Dashboard: () => import('../screens/Dashboard').then((m) => ({ default: m.Dashboard })),
  Invoices: () => import('../screens/Invoices').then((m) => ({ default: m.Invoices })),
  InvoiceEditor: () =>
    import('../screens/InvoiceEditor').then((m) => ({ default: m.InvoiceEditor })),
  InvoiceView: () => import('../screens/InvoiceView').then((m) => ({ default: m.InvoiceView })),
  Clients: () => import('../screens/Clients').then((m) => ({ default: m.Clients })),
  ClientProfile: () =>
    import('../screens/ClientProfile').then((m) => ({ default: m.ClientProfile })),
  Payments: () => import('../screens/Payments').then((m) => ({ default: m.Payments })),
  Settings: () => import('../screens/Settings').then((m) => ({ default: m.Settings })),
  Items: () => import('../screens/Items').then((m) => ({ default: m.Items })),
  Recurring: () => import('../screens/Recurring').then((m) => ({ default: m.Recurring })),
};
const Dashboard = lazy(loaders.Dashboard);
const Invoices = lazy(loaders.Invoices);
const InvoiceEditor = lazy(loaders.InvoiceEditor);
const InvoiceView = lazy(loaders.InvoiceView);
const Clients = lazy(loaders.Clients);
const ClientProfile = lazy(loaders.ClientProfile);
const Payments = lazy(loaders.Payments);
const Settings = lazy(loaders.Settings);
const Items = lazy(loaders.Items);
const Recurring = lazy(loaders.Recurring);
const NotFound = lazy(() => import('./NotFound').then((m) => ({ default: m.NotFound })));

const SIGN_IN_PATHS = new Set(['/login', '/register', '/forgot']);

/**
 * The screen for a route. The element's key says when a screen starts
 * afresh: another screen, another document or client id, or another type
 * of new document; the settings screen keeps its state across tabs.
 */
export function screenFor(route: Route): ReactElement {
  const { path, query } = route;
  const seg = pathSegments(path);
  if (path === '/') return <Dashboard key="dashboard" />;
  if (path === '/invoices') return <Invoices key="invoices" docType="invoice" />;
  if (path === '/quotations') return <Invoices key="quotations" docType="quotation" />;
  if (path === '/credit-notes') return <Invoices key="credit-notes" docType="credit_note" />;
  if (path === '/invoices/new') {
    const docType: DocType = query.get('type') === 'quotation' ? 'quotation' : 'invoice';
    const clientId = query.get('client') ?? undefined;
    return (
      <InvoiceEditor key={`new-${query.get('type') ?? ''}`} docType={docType} clientId={clientId} />
    );
  }
  if (seg[0] === 'invoices' && seg[2] === 'credit') {
    return <InvoiceEditor key={`credit-${seg[1]}`} creditOf={seg[1]} docType="credit_note" />;
  }
  if (seg[0] === 'invoices' && seg[2] === 'edit') {
    return <InvoiceEditor key={`edit-${seg[1]}`} id={seg[1]} docType="invoice" />;
  }
  if (seg[0] === 'invoices' && seg.length >= 2)
    return <InvoiceView key={`view-${seg[1]}`} id={seg[1]} />;
  if (path === '/clients') return <Clients key="clients" />;
  if (seg[0] === 'clients' && seg.length >= 2)
    return <ClientProfile key={`client-${seg[1]}`} id={seg[1]} />;
  if (path === '/payments') return <Payments key="payments" />;
  if (path === '/items') return <Items key="items" />;
  if (path === '/recurring') return <Recurring key="recurring" />;
  if (seg[0] === 'recurring' && seg[2] === 'template') {
    return <InvoiceEditor key={`template-${seg[1]}`} scheduleId={seg[1]} docType="invoice" />;
  }
  if (path === '/settings') return <Settings key="settings" tab={query.get('tab') || 'business'} />;
  return <NotFound key="not-found" />;
}

/** The sidebar section a route belongs to, so the frame around a loading screen highlights it. */
export function sectionOf(route: Route): string {
  const first = pathSegments(route.path)[0];
  if (first === undefined) return '/';
  if (route.path === '/invoices/new' && route.query.get('type') === 'quotation')
    return '/quotations';
  return `/${first}`;
}

export function ScreenRouter() {
  const route = useRoute();
  // Showing the previous screen while the next one loads (a deferred route)
  // let a quick back-and-forth bring back a stale copy of a list; the route is
  // followed at once instead, and the chunks are warmed after the first paint.
  useEffect(() => {
    const timer = window.setTimeout(() => {
      for (const load of Object.values(loaders)) load().catch(() => undefined);
    }, 1500);
    return () => window.clearTimeout(timer);
  }, []);
  if (SIGN_IN_PATHS.has(route.path)) return <GoHome />;
  // While a screen's code arrives, the frame stays and the spinner takes the screen's place only.
  const waiting = (
    <Layout path={sectionOf(route)} title="">
      <LoadingSpinner />
    </Layout>
  );
  const screen = screenFor(route);
  // A boundary of its own per screen: the screen left behind is dropped at
  // once rather than kept hidden behind the spinner while the next one's code
  // arrives (a hidden screen's title and actions would still show in the frame).
  return (
    <AppFrame>
      <Suspense key={screen.key} fallback={waiting}>
        {screen}
      </Suspense>
    </AppFrame>
  );
}
