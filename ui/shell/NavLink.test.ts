import { describe, expect, it } from 'vitest';
import { isActive } from './NavLink';

describe('sidebar highlight', () => {
  it.each([
    ['/', '/', true],
    ['/', '/invoices', false],
    ['/invoices', '/invoices', true],
    ['/invoices', '/invoices/abc/edit', true],
    ['/invoices', '/quotations', false],
    ['/settings', '/settings', true],
    ['/clients', '/not-found', false],
  ])('entry %s for path %s: %s', (route, path, expected) => {
    expect(isActive(route, path)).toBe(expected);
  });
});
