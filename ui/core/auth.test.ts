import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { pbkdf2Sync, randomBytes } from 'node:crypto';
import type { TestServer } from '../test/server';
import {
  AuthService,
  checkPasswordRule,
  generateRecoveryKey,
  hashSecret,
  normalizeRecoveryKey,
  verifySecret,
} from './auth';
import { DataService } from './dataService';
import { startMigratedServer } from '../test/dataCore';

const KEY_FORM = /^[A-HJ-NP-Z2-9]{4}(-[A-HJ-NP-Z2-9]{4}){4}$/;

let server: TestServer;
let auth: AuthService;
let serial = 0;

/** A fresh address per test, so tests never meet each other's accounts. */
const address = (tag: string) => `${tag}-${++serial}@example.com`;

async function failure(run: Promise<unknown>): Promise<{ message: string; field?: string }> {
  const error = await run.then(
    () => null,
    (e: unknown) => e as { name: string; message: string; field?: string },
  );
  if (!error) throw new Error('expected the call to fail');
  expect(error.name).toBe('AppError');
  return { message: error.message, field: error.field };
}

beforeAll(async () => {
  server = await startMigratedServer();
  auth = new AuthService(server.sql);
});
afterAll(async () => {
  await server?.stop();
});

describe('password rule', () => {
  it.each([
    ['', 'Password must be at least 8 characters.'],
    ['abc123x', 'Password must be at least 8 characters.'],
    ['1234567', 'Password must be at least 8 characters.'],
    ['abcdefgh', 'Password must contain letters and numbers.'],
    ['12345678', 'Password must contain letters and numbers.'],
    ['ÄÖÜßäöü1', 'Password must contain letters and numbers.'],
    ['abcdefg1', null],
    ['        a1', null],
  ])('%j -> %s', (password, message) => {
    let error: { message: string; field?: string } | null = null;
    try {
      checkPasswordRule(password);
    } catch (e) {
      error = e as { message: string; field?: string };
    }
    expect(error && { message: error.message, field: error.field }).toEqual(
      message === null ? null : { message, field: 'password' },
    );
  });
});

describe('hash strings', () => {
  it('are 83 characters and verify independently with pbkdf2Sync', async () => {
    const stored = await hashSecret('correct horse 9');
    expect(stored).toHaveLength(83);
    const [scheme, count, salt, key] = stored.split('$');
    expect([scheme, count]).toEqual(['pbkdf2', '150000']);
    const expected = pbkdf2Sync(
      'correct horse 9',
      Buffer.from(salt, 'base64'),
      150000,
      32,
      'sha256',
    );
    expect(Buffer.from(key, 'base64').equals(expected)).toBe(true);
    expect(await verifySecret('correct horse 9', stored)).toBe(true);
    expect(await verifySecret('correct horse 8', stored)).toBe(false);
  });

  it('verify with the iteration count the string carries', async () => {
    const salt = randomBytes(16);
    const key = pbkdf2Sync('pässwörd1', salt, 1000, 32, 'sha256');
    const stored = `pbkdf2$1000$${salt.toString('base64')}$${key.toString('base64')}`;
    expect(await verifySecret('pässwörd1', stored)).toBe(true);
  });

  it.each([
    ['another scheme', 'sha1$150000$AAAAAAAAAAAAAAAAAAAAAA==$AAAA'],
    ['a missing part', 'pbkdf2$150000$AAAAAAAAAAAAAAAAAAAAAA=='],
    ['an empty count', 'pbkdf2$$AAAAAAAAAAAAAAAAAAAAAA==$AAAA'],
    ['a count that is not a number', 'pbkdf2$many$AAAAAAAAAAAAAAAAAAAAAA==$AAAA'],
    ['a key that is not base64', 'pbkdf2$1$AAAAAAAAAAAAAAAAAAAAAA==$***'],
    ['a key of another length', 'pbkdf2$1$AAAAAAAAAAAAAAAAAAAAAA==$AAAA'],
    ['nothing at all', ''],
  ])('say no for %s', async (_what, stored) => {
    expect(await verifySecret('secret12', stored)).toBe(false);
  });
});

describe('recovery keys', () => {
  it('are five groups of four from the alphabet', () => {
    for (let i = 0; i < 20; i++) expect(generateRecoveryKey()).toMatch(KEY_FORM);
  });

  it.each([
    ['abcd efgh-ijkl mnop qrst', 'ABCD-EFGH-IJKL-MNOP-QRST'],
    ['ABCDEFGHJKLMNPQRSTUV', 'ABCD-EFGH-JKLM-NPQR-STUV'],
    [' ab-cd ', 'ABCD'],
    ['abcde', 'ABCD-E'],
    ['', ''],
  ])('normalize %j to %j', (typed, dashed) => {
    expect(normalizeRecoveryKey(typed)).toBe(dashed);
  });
});

describe('accounts', () => {
  it('store the e-mail trimmed and lower-cased and find it in any case', async () => {
    const { user, recoveryKey } = await auth.register(
      '  Ann Lee ',
      '  Ann.Lee@Example.COM ',
      'secret123',
    );
    expect(user.email).toBe('ann.lee@example.com');
    expect(user.name).toBe('Ann Lee');
    expect(recoveryKey).toMatch(KEY_FORM);
    expect(await auth.getUser(user.id)).toEqual(user);
    for (const typed of ['ANN.LEE@EXAMPLE.COM', ' ann.lee@example.com  ', 'Ann.Lee@example.Com']) {
      expect((await auth.login(typed, 'secret123')).id).toBe(user.id);
    }
  });

  it('create the settings row with the name and address', async () => {
    const email = address('settings');
    const { user } = await auth.register('Bea Ray', email, 'secret123');
    const settings = await new DataService(server.sql, user.id).getSettings();
    expect([settings.business_name, settings.email, settings.default_currency]).toEqual([
      'Bea Ray',
      email,
      'USD',
    ]);
  });

  it('leave no account behind when its settings row is refused', async () => {
    const email = address('atomic');
    // A trigger stands in for any refusal of the second insert.
    await server.sql.execute(
      "CREATE TRIGGER refuse_settings BEFORE INSERT ON settings WHEN NEW.email = '" +
        email +
        "' BEGIN SELECT RAISE(ABORT, 'settings refused'); END",
    );
    try {
      await expect(auth.register('Al Bo', email, 'secret123')).rejects.toThrow('settings refused');
    } finally {
      await server.sql.execute('DROP TRIGGER refuse_settings');
    }
    expect(await server.sql.select('SELECT id FROM users WHERE email = ?', [email])).toEqual([]);
    await auth.register('Al Bo', email, 'secret123');
  });

  it('cut a long name to 120 characters', async () => {
    const { user } = await auth.register('n'.repeat(130), address('long'), 'secret123');
    expect(user.name).toBe('n'.repeat(120));
  });

  it('check name, address, password, then whether the address is taken', async () => {
    const taken = address('taken');
    await auth.register('Cy Day', taken, 'secret123');
    const cases: [string, string, string, string, string][] = [
      ['C', 'bad', 'x', 'Please enter your name.', 'name'],
      ['  C  ', taken, 'secret123', 'Please enter your name.', 'name'],
      ['Cy Day', 'cy@day', 'x', 'Please enter a valid email address.', 'email'],
      ['Cy Day', taken, 'short1', 'Password must be at least 8 characters.', 'password'],
      [
        'Cy Day',
        taken.toUpperCase(),
        'onlyletters',
        'Password must contain letters and numbers.',
        'password',
      ],
      [
        'Cy Day',
        ` ${taken.toUpperCase()} `,
        'secret123',
        'An account with this email already exists.',
        'email',
      ],
    ];
    for (const [name, email, password, message, field] of cases) {
      expect(await failure(auth.register(name, email, password))).toEqual({ message, field });
    }
    const rows = await server.sql.select('SELECT id FROM users WHERE email = ?', [taken]);
    expect(rows).toHaveLength(1);
  });

  it('refuse a wrong password and an unknown address with one message', async () => {
    const email = address('login');
    await auth.register('Dee Em', email, 'secret123');
    for (const [typed, password] of [
      [email, 'secret124'],
      [address('nobody'), 'secret123'],
    ]) {
      expect(await failure(auth.login(typed, password))).toEqual({
        message: 'Incorrect email or password.',
        field: undefined,
      });
    }
  });

  it('reset the password with the key typed in any form, and keep the key valid', async () => {
    const email = address('reset');
    const { recoveryKey } = await auth.register('Eve Fox', email, 'secret123');
    const forms = [
      recoveryKey.toLowerCase(),
      recoveryKey.replace(/-/g, ''),
      recoveryKey.replace(/-/g, ' '),
      recoveryKey,
    ];
    for (const [i, typed] of forms.entries()) {
      await auth.resetPassword(email.toUpperCase(), typed, `newpass${i}x`);
      await auth.login(email, `newpass${i}x`);
    }
  });

  it('report a weak password before looking at the key', async () => {
    const email = address('weak');
    await auth.register('Gus Ho', email, 'secret123');
    expect(await failure(auth.resetPassword(email, 'WRONG-KEY', 'short'))).toEqual({
      message: 'Password must be at least 8 characters.',
      field: 'password',
    });
    expect(
      await failure(auth.resetPassword(email, 'AAAA-AAAA-AAAA-AAAA-AAAA', 'secret999')),
    ).toEqual({
      message: 'Email or recovery key is incorrect.',
      field: undefined,
    });
    expect(await failure(auth.resetPassword(address('nobody'), 'AAAA', 'secret999'))).toMatchObject(
      {
        message: 'Email or recovery key is incorrect.',
      },
    );
    await auth.login(email, 'secret123');
  });

  it('stop the old recovery key once a new one is made', async () => {
    const email = address('rekey');
    const { user, recoveryKey: oldKey } = await auth.register('Ida Jo', email, 'secret123');
    const newKey = await auth.newRecoveryKey(user.id);
    expect(newKey).toMatch(KEY_FORM);
    expect(await failure(auth.resetPassword(email, oldKey, 'secret456'))).toMatchObject({
      message: 'Email or recovery key is incorrect.',
    });
    await auth.resetPassword(email, newKey, 'secret456');
    await auth.login(email, 'secret456');
  });

  it('change the password only with the current one', async () => {
    const { user } = await auth.register('Kay Lu', address('change'), 'secret123');
    expect(await failure(auth.changePassword(user.id, 'secret124', 'secret456'))).toEqual({
      message: 'Current password is incorrect.',
      field: 'current',
    });
    expect(
      await failure(auth.changePassword('no-such-id', 'secret123', 'secret456')),
    ).toMatchObject({
      field: 'current',
    });
    expect(await failure(auth.changePassword(user.id, 'secret123', 'letters only'))).toEqual({
      message: 'Password must contain letters and numbers.',
      field: 'password',
    });
    await auth.changePassword(user.id, 'secret123', 'secret456');
    await auth.login(user.email, 'secret456');
    expect(await failure(auth.login(user.email, 'secret123'))).toMatchObject({
      message: 'Incorrect email or password.',
    });
  });

  it('give nothing for an unknown account id', async () => {
    expect(await auth.getUser('no-such-id')).toBeNull();
  });
});
