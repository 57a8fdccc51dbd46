import { useLayoutEffect } from 'react';
import { useLocation, useNavigationType } from 'react-router';

/**
 * A new page starts at its top; going Back or Forward leaves the position to the page, which
 * knows when its content is there to scroll to (the list restores its own).
 */
export function usePageScroll(): void {
  const { key } = useLocation();
  const navigationType = useNavigationType();
  useLayoutEffect(() => {
    // The browser's own restoration runs before the page has rendered, against the old content.
    window.history.scrollRestoration = 'manual';
    if (navigationType !== 'POP') window.scrollTo(0, 0);
  }, [key, navigationType]);
}
