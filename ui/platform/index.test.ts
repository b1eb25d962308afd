import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

// Each test loads a fresh copy of the module, because the created Platform is
// module state that lives for the page.
async function freshModule() {
  vi.resetModules();
  return import('./index');
}

describe('initPlatform / getPlatform', () => {
  beforeEach(() => vi.unstubAllGlobals());
  afterEach(() => vi.unstubAllGlobals());

  it('throws before creation has finished', async () => {
    const { getPlatform } = await freshModule();
    expect(() => getPlatform()).toThrow('Platform not initialised');
  });

  it('chooses the desktop variant when the host channel exists, once', async () => {
    const commands: string[] = [];
    vi.stubGlobal('__HOST_INTERNALS__', {
      invoke: async (command: string) => {
        commands.push(command);
        return command === 'plugin:sql|load' ? 'sqlite:invoice-generator.db' : [0, 0];
      },
    });
    const { initPlatform, getPlatform } = await freshModule();
    const first = await initPlatform();
    expect(first.kind).toBe('desktop');
    expect(await initPlatform()).toBe(first);
    expect(getPlatform()).toBe(first);
    expect(commands).toEqual(['plugin:sql|load', 'plugin:sql|execute', 'plugin:sql|execute']);
  });

  it('chooses the web variant without the host channel', async () => {
    const { initPlatform, getPlatform } = await freshModule();
    const platform = await initPlatform();
    expect(platform.kind).toBe('web');
    expect(getPlatform()).toBe(platform);
  });

  it('passes a creation failure through and stores nothing', async () => {
    vi.stubGlobal('__HOST_INTERNALS__', { invoke: async () => Promise.reject('database locked') });
    const { initPlatform, getPlatform } = await freshModule();
    await expect(initPlatform()).rejects.toBe('database locked');
    expect(() => getPlatform()).toThrow('Platform not initialised');
  });
});
