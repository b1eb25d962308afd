import type { ReactNode } from 'react';
import { MAKER_LINK_TEXT, MAKER_URL, PRODUCT_NAME } from '../buildSettings';
import { AppLogo } from './AppLogo';
import { Icon } from './Icon';
import { openMakerSite } from './openMakerSite';

const SELLING_POINTS = [
  'Branded PDF invoices in seconds',
  'Partial payments and balances tracked automatically',
  'Quotations that convert to invoices',
  'Your data stays on your computer, with daily backups',
];

export interface AuthLayoutProps {
  children: ReactNode;
}

export function AuthLayout({ children }: AuthLayoutProps) {
  return (
    <div className="auth">
      <section className="auth-brand">
        <div className="auth-brand-top">
          <AppLogo size={34} />
          <span>{PRODUCT_NAME}</span>
        </div>
        <div>
          <h2 className="auth-headline">
            Professional invoices and payment tracking for agencies and freelancers.
          </h2>
          <ul className="auth-points">
            {SELLING_POINTS.map((point) => (
              <li key={point}>
                <Icon name="check" />
                {point}
              </li>
            ))}
          </ul>
        </div>
        <div className="auth-brand-foot">
          © {new Date().getFullYear()} {PRODUCT_NAME} ·{' '}
          <a href={MAKER_URL} onClick={openMakerSite}>
            {MAKER_LINK_TEXT}
          </a>
        </div>
      </section>
      <section className="auth-side">{children}</section>
    </div>
  );
}
