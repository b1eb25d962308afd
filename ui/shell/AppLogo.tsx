import { useId } from 'react';

export interface AppLogoProps {
  size?: number;
}

// The product mark: a green tile holding a folded page with three text lines
// and a ticked seal over its lower right corner.
export function AppLogo({ size = 30 }: AppLogoProps) {
  const gradientId = `app-logo-${useId().replace(/:/g, '')}`;
  return (
    <svg
      width={size}
      height={size}
      viewBox="0 0 512 512"
      aria-hidden="true"
      focusable="false"
      className="app-logo"
    >
      <defs>
        <linearGradient id={gradientId} x1="0" y1="0" x2="1" y2="1">
          <stop offset="0" stopColor="#2BE37A" />
          <stop offset="1" stopColor="#0E8F6F" />
        </linearGradient>
      </defs>
      <rect x="26" y="26" width="460" height="460" rx="120" fill={`url(#${gradientId})`} />
      <path
        d="M170 104H296L372 180V366A44 44 0 0 1 328 410H170A44 44 0 0 1 126 366V148A44 44 0 0 1 170 104Z"
        fill="#ffffff"
      />
      <path d="M296 104V180H372Z" fill="#c9f2dc" />
      <g stroke="#13A874" strokeWidth="26" strokeLinecap="round">
        <line x1="182" y1="214" x2="252" y2="214" />
        <line x1="182" y1="270" x2="314" y2="270" />
        <line x1="182" y1="326" x2="274" y2="326" />
      </g>
      <circle cx="356" cy="364" r="92" fill="#ffffff" />
      <circle cx="356" cy="364" r="74" fill="#0b3b2e" />
      <path
        d="M322 366L346 390L392 340"
        fill="none"
        stroke="#2BE37A"
        strokeWidth="22"
        strokeLinecap="round"
        strokeLinejoin="round"
      />
    </svg>
  );
}
