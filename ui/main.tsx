import { createRoot } from 'react-dom/client';

// Placeholder start page: proves that build, embedding, serving and (in the
// desktop window) the command channel work end to end.
declare global {
  interface Window {
    __HOST_INTERNALS__?: { invoke(cmd: string, args?: unknown, options?: unknown): Promise<unknown> };
  }
}

function StartPage({ status }: { status: string }) {
  return (
    <main style={{ fontFamily: 'system-ui, sans-serif', padding: 32 }}>
      <h1>Tarvelo Invoice Generator</h1>
      <p id="status">{status}</p>
    </main>
  );
}

const root = createRoot(document.getElementById('root')!);
root.render(<StartPage status="Starting…" />);
const host = window.__HOST_INTERNALS__;
if (host) {
  host
    .invoke('plugin:sql|load', { db: 'sqlite:invoice-generator.db' })
    .then(() => root.render(<StartPage status="Database ready" />))
    .catch((e) => root.render(<StartPage status={`Database error: ${String(e)}`} />));
}
