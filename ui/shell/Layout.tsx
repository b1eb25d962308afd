import { useContext, useLayoutEffect, type ReactNode } from 'react';
import { createPortal } from 'react-dom';
import { FrameContext } from './AppFrame';

export interface LayoutProps {
  /** Route of the screen's section; selects the highlighted sidebar entry. */
  path: string;
  title: ReactNode;
  actions?: ReactNode;
  children?: ReactNode;
}

/**
 * A screen's title, actions and body, placed into the frame that stays on
 * screen from one route to the next (`AppFrame`). The parts remain in the
 * screen's own React tree, so its events and state behave as if the frame
 * were drawn here.
 */
export function Layout({ path, title, actions, children }: LayoutProps) {
  const frame = useContext(FrameContext);
  if (!frame) throw new Error('Layout is drawn only inside AppFrame');
  const { setPath } = frame;
  // Before the first paint, so the highlight never shows the previous screen's section.
  useLayoutEffect(() => setPath(path), [setPath, path]);
  return (
    <>
      {createPortal(title, frame.title)}
      {actions ? createPortal(<div className="topbar-actions">{actions}</div>, frame.topbar) : null}
      {createPortal(children, frame.content)}
    </>
  );
}
