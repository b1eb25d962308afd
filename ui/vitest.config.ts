import { defineConfig } from 'vitest/config';
import { pdfFontsPlugin } from './pdfFontsPlugin';

export default defineConfig({
  root: __dirname,
  esbuild: { jsx: 'automatic' },
  plugins: [pdfFontsPlugin()],
  test: {
    include: ['**/*.test.ts', '**/*.test.tsx'],
    exclude: ['node_modules/**', 'dist/**'],
    environment: 'node',
    testTimeout: 20000,
    hookTimeout: 30000,
  },
});
