import { afterEach, describe, expect, it, vi } from 'vitest';
import { navigate, parseRoute, pathSegments } from './route';
import { screenFor } from './ScreenRouter';

describe('parseRoute', () => {
  it.each([
    ['', '/', ''],
    ['#', '/', ''],
    ['#/', '/', ''],
    ['#/invoices/', '/invoices/', ''],
    ['#/invoices/new?type=quotation&client=c1', '/invoices/new', 'type=quotation&client=c1'],
    ['#/settings?tab=backup?tab=account', '/settings', 'tab=backup'],
    ['#/x?q=a+b%20c', '/x', 'q=a+b+c'],
    ['#/a%20b', '/a%20b', ''],
    ['#?tab=x', '', 'tab=x'],
  ])('%j gives path %j and query %j', (hash, path, query) => {
    const route = parseRoute(hash);
    expect(route.path).toBe(path);
    expect(route.query.toString()).toBe(query);
  });

  it('decodes the query as a URL query string', () => {
    expect(parseRoute('#/x?q=a+b%26c').query.get('q')).toBe('a b&c');
  });

  it('drops empty path segments', () => {
    expect(pathSegments('//invoices//abc/')).toEqual(['invoices', 'abc']);
  });
});

describe('route table', () => {
  // [hash, screen key, props the screen receives]
  it.each([
    ['', 'dashboard', {}],
    ['#/invoices', 'invoices', { docType: 'invoice' }],
    ['#/quotations', 'quotations', { docType: 'quotation' }],
    ['#/invoices/new', 'new-', { docType: 'invoice' }],
    [
      '#/invoices/new?type=quotation&client=c1',
      'new-quotation',
      { docType: 'quotation', clientId: 'c1' },
    ],
    ['#/invoices/new?type=other', 'new-other', { docType: 'invoice' }],
    ['#/invoices/abc/edit', 'edit-abc', { id: 'abc', docType: 'invoice' }],
    ['#/invoices/abc', 'view-abc', { id: 'abc' }],
    ['#/invoices/abc/xyz', 'view-abc', { id: 'abc' }],
    ['#/invoices/', 'not-found', {}],
    ['#/clients', 'clients', {}],
    ['#/clients/c9', 'client-c9', { id: 'c9' }],
    ['#/payments', 'payments', {}],
    ['#/settings', 'settings', { tab: 'business' }],
    ['#/settings?tab=backup', 'settings', { tab: 'backup' }],
    ['#/payments/extra', 'not-found', {}],
    ['#/nowhere', 'not-found', {}],
    ['#?tab=x', 'not-found', {}],
  ])('%j opens %s', (hash, key, props) => {
    const element = screenFor(parseRoute(hash));
    expect(element.key).toBe(key);
    expect(element.props).toEqual(props);
  });
});

describe('navigate', () => {
  afterEach(() => {
    vi.unstubAllGlobals();
  });

  // [current fragment, target route, fragment written or null when none]
  it.each([
    ['', '/', null],
    ['#', '/', null],
    ['#/', '/', null],
    ['#/clients', '/clients', null],
    ['', '/clients', '/clients'],
    ['#/clients', '/clients/c1', '/clients/c1'],
    ['#/login', '/', '/'],
    ['#/settings?tab=backup', '/settings', '/settings'],
  ])('from %j to %j writes %j', (current, route, written) => {
    const writes: string[] = [];
    const location = {
      get hash() {
        return current;
      },
      set hash(value: string) {
        writes.push(value);
      },
    };
    vi.stubGlobal('window', { location });
    navigate(route);
    expect(writes).toEqual(written === null ? [] : [written]);
  });
});
