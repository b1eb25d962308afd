import type { Sql } from '../platform';
import { AppError } from './errors';
import { cleanText, EMAIL_PATTERN, newId } from './text';
import { nowIso } from './dates';
import type { UserRow } from './types';

// Accounts are local: passwords and recovery keys are checked against salted
// PBKDF2 hashes in `users`. The recovery key is shown once and only its hash kept.

const HASH_SCHEME = 'pbkdf2';
const HASH_ITERATIONS = 150000;
const SALT_BYTES = 16;
const KEY_BITS = 256;

/** Capital letters without I and O, digits 2 to 9: nothing that reads as another sign. */
const RECOVERY_ALPHABET = 'ABCDEFGHJKLMNPQRSTUVWXYZ23456789';
const RECOVERY_LENGTH = 20;

export interface Registration {
  user: UserRow;
  recoveryKey: string;
}

export function checkPasswordRule(password: string | null | undefined): void {
  if (!password || password.length < 8) {
    throw new AppError('Password must be at least 8 characters.', 'password');
  }
  if (!/[A-Za-z]/.test(password) || !/[0-9]/.test(password)) {
    throw new AppError('Password must contain letters and numbers.', 'password');
  }
}

function toBase64(bytes: Uint8Array): string {
  let binary = '';
  for (const b of bytes) binary += String.fromCharCode(b);
  return btoa(binary);
}

/** Null for text that is not base64, so a damaged hash string verifies as "no". */
function fromBase64(text: string): Uint8Array | null {
  try {
    const binary = atob(text);
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
    return bytes;
  } catch {
    return null;
  }
}

async function deriveKey(
  secret: string,
  salt: Uint8Array,
  iterations: number,
): Promise<Uint8Array> {
  const material = await crypto.subtle.importKey(
    'raw',
    new TextEncoder().encode(secret),
    'PBKDF2',
    false,
    ['deriveBits'],
  );
  const bits = await crypto.subtle.deriveBits(
    { name: 'PBKDF2', hash: 'SHA-256', salt: salt as BufferSource, iterations },
    material,
    KEY_BITS,
  );
  return new Uint8Array(bits);
}

export async function hashSecret(secret: string): Promise<string> {
  const salt = crypto.getRandomValues(new Uint8Array(SALT_BYTES));
  const key = await deriveKey(secret, salt, HASH_ITERATIONS);
  return [HASH_SCHEME, String(HASH_ITERATIONS), toBase64(salt), toBase64(key)].join('$');
}

/** Looks at every byte whatever the first difference, so timing tells nothing. */
function sameBytes(a: Uint8Array, b: Uint8Array): boolean {
  if (a.length !== b.length) return false;
  let diff = 0;
  for (let i = 0; i < a.length; i++) diff |= a[i] ^ b[i];
  return diff === 0;
}

export async function verifySecret(
  secret: string,
  stored: string | null | undefined,
): Promise<boolean> {
  const [scheme, count, saltText, keyText] = String(stored ?? '').split('$');
  if (scheme !== HASH_SCHEME || !count || !saltText || !keyText) return false;
  // The count comes from the string so that older hashes keep verifying; one
  // that cannot be a count is treated as a mismatch rather than an error.
  if (!/^[0-9]+$/.test(count)) return false;
  const iterations = Number(count);
  if (!Number.isSafeInteger(iterations) || iterations < 1) return false;
  const salt = fromBase64(saltText);
  const expected = fromBase64(keyText);
  if (!salt || !expected) return false;
  const derived = await deriveKey(secret, salt, iterations);
  if (derived.length !== expected.length) return false;
  return sameBytes(derived, expected);
}

function groupRecoveryKey(chars: string): string {
  return (chars.match(/.{1,4}/g) ?? []).join('-');
}

export function generateRecoveryKey(): string {
  const bytes = crypto.getRandomValues(new Uint8Array(RECOVERY_LENGTH));
  // 256 is a multiple of 32, so the modulo favours no character.
  let chars = '';
  for (const b of bytes) chars += RECOVERY_ALPHABET[b % RECOVERY_ALPHABET.length];
  return groupRecoveryKey(chars);
}

/** Any case, with or without dashes or spaces, gives back the dashed form that was hashed. */
export function normalizeRecoveryKey(text: string | null | undefined): string {
  const kept = String(text ?? '')
    .toUpperCase()
    .replace(/[^A-Z0-9]/g, '');
  return groupRecoveryKey(kept);
}

function signInEmail(email: unknown): string {
  return cleanText(email).toLowerCase();
}

export class AuthService {
  constructor(private readonly db: Sql) {}

  async register(name: string, email: string, password: string): Promise<Registration> {
    const cleanName = cleanText(name, 120);
    const cleanEmail = cleanText(email, 200).toLowerCase();
    if (cleanName.length < 2) throw new AppError('Please enter your name.', 'name');
    if (!EMAIL_PATTERN.test(cleanEmail))
      throw new AppError('Please enter a valid email address.', 'email');
    checkPasswordRule(password);
    if (await this.findByEmail(cleanEmail)) {
      throw new AppError('An account with this email already exists.', 'email');
    }
    const recoveryKey = generateRecoveryKey();
    const user: UserRow = {
      id: newId(),
      email: cleanEmail,
      name: cleanName,
      password_hash: await hashSecret(password),
      recovery_hash: await hashSecret(recoveryKey),
      created_at: nowIso(),
    };
    // An account without its settings row (or the reverse) must never be left behind.
    await this.db.batch([
      {
        sql: 'INSERT INTO users (id, email, name, password_hash, recovery_hash, created_at) VALUES (?, ?, ?, ?, ?, ?)',
        params: [
          user.id,
          user.email,
          user.name,
          user.password_hash,
          user.recovery_hash,
          user.created_at,
        ],
      },
      {
        sql: 'INSERT INTO settings (user_id, business_name, email) VALUES (?, ?, ?)',
        params: [user.id, user.name, user.email],
      },
    ]);
    return { user, recoveryKey };
  }

  async login(email: string, password: string): Promise<UserRow> {
    const user = await this.findByEmail(signInEmail(email));
    if (!user || !(await verifySecret(password, user.password_hash))) {
      throw new AppError('Incorrect email or password.');
    }
    return user;
  }

  async resetPassword(email: string, key: string, newPassword: string): Promise<void> {
    // The rule comes first so that a weak password is reported even with a wrong key.
    checkPasswordRule(newPassword);
    const user = await this.findByEmail(signInEmail(email));
    if (!user || !(await verifySecret(normalizeRecoveryKey(key), user.recovery_hash))) {
      throw new AppError('Email or recovery key is incorrect.');
    }
    await this.storePasswordHash(user.id, await hashSecret(newPassword));
  }

  async changePassword(userId: string, current: string, newPassword: string): Promise<void> {
    const user = await this.getUser(userId);
    if (!user || !(await verifySecret(current, user.password_hash))) {
      throw new AppError('Current password is incorrect.', 'current');
    }
    checkPasswordRule(newPassword);
    await this.storePasswordHash(user.id, await hashSecret(newPassword));
  }

  async newRecoveryKey(userId: string): Promise<string> {
    const key = generateRecoveryKey();
    await this.db.execute('UPDATE users SET recovery_hash = ? WHERE id = ?', [
      await hashSecret(key),
      userId,
    ]);
    return key;
  }

  async getUser(userId: string): Promise<UserRow | null> {
    const rows = await this.db.select<UserRow>('SELECT * FROM users WHERE id = ?', [userId]);
    return rows[0] ?? null;
  }

  private async findByEmail(email: string): Promise<UserRow | null> {
    const rows = await this.db.select<UserRow>('SELECT * FROM users WHERE email = ?', [email]);
    return rows[0] ?? null;
  }

  private async storePasswordHash(userId: string, hash: string): Promise<void> {
    await this.db.execute('UPDATE users SET password_hash = ? WHERE id = ?', [hash, userId]);
  }
}
