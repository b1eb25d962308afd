import { createRoot } from 'react-dom/client';
import './assets/styles.css';
import { App } from './shell/App';
import { applyStoredThemeEarly } from './shell/theme';

// The stored theme goes on the page before React draws its first frame.
applyStoredThemeEarly();

createRoot(document.getElementById('root')!).render(<App />);
