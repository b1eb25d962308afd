import { createRoot } from 'react-dom/client';

// Placeholder start page: proves that build, embedding and serving work end to end.
function StartPage() {
  return (
    <main style={{ fontFamily: 'system-ui, sans-serif', padding: 32 }}>
      <h1>Tarvelo Invoice Generator</h1>
      <p id="status">Starting…</p>
    </main>
  );
}

createRoot(document.getElementById('root')!).render(<StartPage />);
