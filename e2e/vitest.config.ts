import { defineConfig } from 'vitest/config';

// Browser and desktop tests start real processes (server, Chromium, the
// window under Xvfb); running the files one after another keeps them from
// starving each other on small machines.
export default defineConfig({
  test: {
    include: ['**/*.test.ts'],
    exclude: ['node_modules/**'],
    environment: 'node',
    fileParallelism: false,
    testTimeout: 60000,
    hookTimeout: 60000,
  },
});
