// Test support: runs the official EN 16931 validation artefacts over a file.
// Used by the unit tests here and by the browser flows; never by the program.
import { execFile } from 'node:child_process';
import { existsSync } from 'node:fs';
import { resolve } from 'node:path';
import { promisify } from 'node:util';

function findValidator(): string {
  const candidates = [
    process.env.TARVELO_EINVOICE_VALIDATE,
    resolve(__dirname, '../../../../shared/einvoice/validate'),
    '/work/shared/einvoice/validate',
  ].filter((p): p is string => !!p);
  const found = candidates.find((p) => existsSync(p));
  if (!found) {
    throw new Error(
      `The EN 16931 validator was not found (looked at ${candidates.join(', ')}); set TARVELO_EINVOICE_VALIDATE to its path.`,
    );
  }
  return found;
}

// Each run starts a Java machine for some seconds: asynchronously, so the test
// runner's own messages are not held up meanwhile.
const run = promisify(execFile);

/** Whether the file passes every fatal rule, with the validator's words either way. */
export async function validateFile(
  syntax: 'cii' | 'ubl',
  file: string,
): Promise<{ ok: boolean; output: string }> {
  try {
    return {
      ok: true,
      output: (await run(findValidator(), [syntax, file], { encoding: 'utf8' })).stdout,
    };
  } catch (e) {
    const err = e as { stdout?: string; stderr?: string };
    return { ok: false, output: `${err.stdout ?? ''}${err.stderr ?? ''}` };
  }
}
