import { defineConfig } from 'vitest/config';

export default defineConfig({
  test: { include: ['tools/screenshots.ts'], environment: 'node', hookTimeout: 60000 },
});
