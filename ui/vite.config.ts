import { resolve } from 'node:path';
import { defineConfig } from 'vite';
import { pdfFontsPlugin } from './pdfFontsPlugin';

// The page lives in assets/ so the built tree has /index.html at its root and
// every chunk under /assets/, which is what the embedded asset table serves.
export default defineConfig({
  root: resolve(__dirname, 'assets'),
  publicDir: false,
  base: '/',
  esbuild: { jsx: 'automatic' },
  plugins: [pdfFontsPlugin()],
  build: {
    outDir: resolve(__dirname, 'dist'),
    emptyOutDir: true,
    target: 'es2022',
    modulePreload: { polyfill: false },
  },
  server: { fs: { allow: [__dirname] } },
});
