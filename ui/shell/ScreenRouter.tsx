import { lazy, Suspense, useDeferredValue, type ReactElement } from 'react';
import type { DocType } from '../core';
import { GoHome } from './GoHome';
import { LoadingSpinner } from './LoadingSpinner';
import { pathSegments, useRoute, type Route } from './route';

// Every screen is its own chunk, fetched the first time its route is shown.
const Dashboard = lazy(() => import('../screens/Dashboard').then((m) => ({ default: m.Dashboard })));
const Invoices = lazy(() => import('../screens/Invoices').then((m) => ({ default: m.Invoices })));
const InvoiceEditor = lazy(() => import('../screens/InvoiceEditor').then((m) => ({ default: m.InvoiceEditor })));
const InvoiceView = lazy(() => import('../screens/InvoiceView').then((m) => ({ default: m.InvoiceView })));
const Clients = lazy(() => import('../screens/Clients').then((m) => ({ default: m.Clients })));
const ClientProfile = lazy(() => import('../screens/ClientProfile').then((m) => ({ default: m.ClientProfile })));
const Payments = lazy(() => import('../screens/Payments').then((m) => ({ default: m.Payments })));
const Settings = lazy(() => import('../screens/Settings').then((m) => ({ default: m.Settings })));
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
  if (path === '/invoices/new') {
    const docType: DocType = query.get('type') === 'quotation' ? 'quotation' : 'invoice';
    const clientId = query.get('client') ?? undefined;
    return <InvoiceEditor key={`new-${query.get('type') ?? ''}`} docType={docType} clientId={clientId} />;
  }
  if (seg[0] === 'invoices' && seg[2] === 'edit') {
    return <InvoiceEditor key={`edit-${seg[1]}`} id={seg[1]} docType="invoice" />;
  }
  if (seg[0] === 'invoices' && seg.length >= 2) return <InvoiceView key={`view-${seg[1]}`} id={seg[1]} />;
  if (path === '/clients') return <Clients key="clients" />;
  if (seg[0] === 'clients' && seg.length >= 2) return <ClientProfile key={`client-${seg[1]}`} id={seg[1]} />;
  if (path === '/payments') return <Payments key="payments" />;
  if (path === '/settings') return <Settings key="settings" tab={query.get('tab') || 'business'} />;
  return <NotFound key="not-found" />;
}

export function ScreenRouter() {
  const route = useRoute();
  // The shown screen follows the route through a deferred value: while the
  // next screen's chunk loads, the current one stays instead of a spinner.
  const shown = useDeferredValue(route);
  if (SIGN_IN_PATHS.has(route.path)) return <GoHome />;
  return <Suspense fallback={<LoadingSpinner fullWindow />}>{screenFor(shown)}</Suspense>;
}
