import type { MouseEvent } from 'react';
import { getPlatform } from '../platform';
import { MAKER_URL } from '../buildSettings';

// Links leave through the platform so the desktop window never navigates away.
export function openMakerSite(event: MouseEvent<HTMLAnchorElement>): void {
  event.preventDefault();
  getPlatform()
    .openUrl(MAKER_URL)
    .catch(() => undefined);
}
