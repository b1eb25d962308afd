import { describe, expect, it } from 'vitest';
import { autoBackupFileName, backedUpToday } from './autoBackup';

describe('autoBackupFileName', () => {
  it.each([
    ['ann.lee@example.com', 'backup-ann_lee_example_com-2026-03-04.json'],
    ['Zoë+tag@x.io', 'backup-Zo__tag_x_io-2026-03-04.json'],
    ['a😀b@c.d', 'backup-a_b_c_d-2026-03-04.json'],
  ])('%j', (email, name) => {
    expect(autoBackupFileName(email, '2026-03-04')).toBe(name);
  });
});

describe('backedUpToday', () => {
  const now = new Date(2026, 2, 4, 9, 30); // local time
  it.each([
    ['', false],
    [null, false],
    ['not a date', false],
    [new Date(2026, 2, 4, 0, 0, 1).toISOString(), true],
    [new Date(2026, 2, 4, 23, 59).toISOString(), true],
    [new Date(2026, 2, 3, 23, 59).toISOString(), false],
    [new Date(2025, 2, 4, 12, 0).toISOString(), false],
  ])('%j gives %s', (value, expected) => {
    expect(backedUpToday(value, now)).toBe(expected);
  });
});
