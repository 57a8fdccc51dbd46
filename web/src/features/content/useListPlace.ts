import { useEffect, useLayoutEffect, useRef, useState, type RefObject } from 'react';
import { useLocation, useNavigationType } from 'react-router';
import { useListPlaces, type ListPlace } from './ListPlaces';

export type ShownList = Omit<ListPlace, 'scrollY' | 'focusedLink'>;

/** What the reader left on this history entry, when they come back to it by Back or Forward. */
export function useRestoredListPlace(): ListPlace | undefined {
  const { key } = useLocation();
  const navigationType = useNavigationType();
  const places = useListPlaces();
  const [restored] = useState(() => (navigationType === 'POP' ? places?.find(key) : undefined));
  return restored;
}

/**
 * Puts the reader back where `restored` says, then keeps the scroll position, the focused card
 * link and `shown` for this history entry when the list goes. The returned ref goes on the
 * element that holds the cards.
 */
export function useKeepListPlace(shown: ShownList, restored: ListPlace | undefined): RefObject<HTMLDivElement | null> {
  const { key } = useLocation();
  const places = useListPlaces();
  const list = useRef<HTMLDivElement>(null);
  const latest = useRef(shown);
  const scrollY = useRef(restored?.scrollY ?? 0);
  const focusedLink = useRef(restored?.focusedLink);

  useEffect(() => {
    latest.current = shown;
  }, [shown]);

  // Before the first paint, so that the restored cards never flash at the top.
  useLayoutEffect(() => {
    if (!restored) return;
    window.scrollTo(0, restored.scrollY);
    if (restored.focusedLink) {
      const selector = `a[href="${CSS.escape(restored.focusedLink)}"]`;
      list.current?.querySelector<HTMLElement>(selector)?.focus({ preventScroll: true });
    }
  }, [restored]);

  useEffect(() => {
    // Read as it happens: by the time the list is gone, the page has already shrunk.
    const onScroll = () => {
      scrollY.current = window.scrollY;
    };
    const onFocus = (event: FocusEvent) => {
      focusedLink.current = (event.target as Element).closest('a')?.getAttribute('href') ?? undefined;
    };
    const element = list.current;
    window.addEventListener('scroll', onScroll, { passive: true });
    element?.addEventListener('focusin', onFocus);
    return () => {
      window.removeEventListener('scroll', onScroll);
      element?.removeEventListener('focusin', onFocus);
      places?.remember(key, { ...latest.current, scrollY: scrollY.current, focusedLink: focusedLink.current });
    };
  }, [key, places]);

  return list;
}
