import { useEffect } from 'react';
import { useBlocker } from 'react-router';

export const leaveQuestion = 'You have unsaved changes. Leave this page and discard them?';

/**
 * While `active`, asks before anything would discard the reader's typing: a link or the Back
 * button to another page of the application, a reload, or closing the tab.
 */
export function useLeaveGuard(active: boolean): void {
  const blocker = useBlocker(
    ({ currentLocation, nextLocation }) => active && currentLocation.pathname !== nextLocation.pathname,
  );
  useEffect(() => {
    if (blocker.state !== 'blocked') return;
    if (window.confirm(leaveQuestion)) blocker.proceed();
    else blocker.reset();
  }, [blocker]);

  useEffect(() => {
    if (!active) return undefined;
    // The browser asks in its own words; preventing the unload is what makes it ask.
    const ask = (event: BeforeUnloadEvent) => event.preventDefault();
    window.addEventListener('beforeunload', ask);
    return () => window.removeEventListener('beforeunload', ask);
  }, [active]);
}
