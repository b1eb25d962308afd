// pdf-lib must stay out of the start-up bundle: it may be reached from the
// application entry only through the dynamic import of the renderer. This walks
// the static imports the way the bundler would and fails if pdf-lib is among them.
import { existsSync, readFileSync } from 'node:fs';
import { dirname, join, relative, resolve } from 'node:path';
import { describe, expect, it } from 'vitest';

const UI = resolve(__dirname, '..');

// `import x from '...'`, `import '...'`, `export ... from '...'`; not `import type`, not `import(...)`.
const STATIC_IMPORT = /^\s*(?:import|export)\s+(?!type\s)(?:[^'";]*?\sfrom\s+)?['"]([^'"]+)['"]/gm;

function resolveModule(from: string, spec: string): string | null {
  const base = resolve(dirname(from), spec);
  for (const candidate of [
    base,
    `${base}.ts`,
    `${base}.tsx`,
    join(base, 'index.ts'),
    join(base, 'index.tsx'),
  ]) {
    if (existsSync(candidate) && /\.tsx?$/.test(candidate)) return candidate;
  }
  return null;
}

/** Every file and bare package reachable from `entry` through static imports. */
function staticGraph(entry: string): { files: Set<string>; packages: Map<string, string> } {
  const files = new Set<string>();
  const packages = new Map<string, string>();
  const queue = [entry];
  while (queue.length > 0) {
    const file = queue.pop() as string;
    if (files.has(file)) continue;
    files.add(file);
    const source = readFileSync(file, 'utf8');
    for (const [, spec] of source.matchAll(STATIC_IMPORT)) {
      if (spec.startsWith('.')) {
        const target = resolveModule(file, spec);
        if (target) queue.push(target);
      } else if (!packages.has(spec)) {
        packages.set(spec, relative(UI, file));
      }
    }
  }
  return { files, packages };
}

describe('the PDF writer stays in its own chunk', () => {
  it.each([
    ['the document actions', 'output/invoiceActions.ts'],
    ['the application entry', 'main.tsx'],
  ])('%s do not import pdf-lib statically', (_label, entry) => {
    const { files, packages } = staticGraph(join(UI, entry));
    expect(files.size).toBeGreaterThan(0);
    expect(
      packages.get('pdf-lib'),
      `pdf-lib imported by ${packages.get('pdf-lib')}`,
    ).toBeUndefined();
    expect([...files].map((f) => relative(UI, f))).not.toContain('output/invoicePdf.ts');
  });

  it('the renderer and its helpers are where pdf-lib comes in', () => {
    expect(staticGraph(join(UI, 'output/invoicePdf.ts')).packages.get('pdf-lib')).toMatch(
      /^output\/(invoicePdf|pdfBlocks|pdfFonts|pdfImages)\.ts$/,
    );
  });
});
