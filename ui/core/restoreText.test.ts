import { describe, expect, it } from 'vitest';
import { newAccount, setUpMigratedServer } from '../test/dataCore';

const server = setUpMigratedServer();

describe('restore of text the page cannot send as it is', () => {
  it('keeps a backup whose texts hold lone surrogates, each turned into U+FFFD', async () => {
    const repo = await newAccount(server.sql);
    await repo.saveClient({ name: 'Cut \ud83d' });
    const file = JSON.parse(JSON.stringify(await repo.exportData()));
    file.clients[0].name = 'Cut \ud83d';
    file.settings.business_name = '\udc00 Co';
    await repo.importData(file);
    const after = await repo.exportData();
    expect([after.clients.map((c) => c.name), after.settings.business_name]).toEqual([
      ['Cut \ufffd'],
      '\ufffd Co',
    ]);
  });
});
