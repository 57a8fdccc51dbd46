import { useCallback, useEffect, useRef, useState } from 'react';
import { fetchContentPage } from '../../lib/api';
import type { ContentItem, ContentPage } from '../../lib/content';
import { messageOf } from '../../lib/errors';

export interface ContentListState {
  items: ContentItem[];
  /** Offset of the next page; undefined when unknown or when there is none. */
  cursor?: string;
  loading: boolean;
  error?: string;
  /** Put on the status line: coming within reach of the viewport loads the next page. */
  sentinel: (element: HTMLElement | null) => void;
}

function cursorOf(page: ContentPage): string | undefined {
  return page.nextCursor ?? (page.cursor == null ? undefined : String(page.cursor));
}

/**
 * The list, loaded page by page for the given filters. At most one request of the current
 * generation runs at once (the busy flag); a filter change starts a new generation at once,
 * and whatever an older request brings back afterwards is dropped.
 */
export function useContentList(
  category: string,
  status: string,
  badges: readonly string[],
): ContentListState {
  const [items, setItems] = useState<ContentItem[]>([]);
  const [cursor, setCursor] = useState<string>();
  const [loading, setLoading] = useState(true);
  const [error, setError] = useState<string>();
  const [sentinel, setSentinel] = useState<HTMLElement | null>(null);
  const cursorRef = useRef<string | undefined>(undefined);
  const busy = useRef(false);
  const generation = useRef(0);

  const load = useCallback(
    async (append: boolean) => {
      if (busy.current || (append && cursorRef.current === undefined)) return;
      if (!append) generation.current += 1;
      const own = generation.current;
      busy.current = true;
      setLoading(true);
      try {
        const page = await fetchContentPage(append ? cursorRef.current : undefined, category, status, badges);
        if (own !== generation.current) return;
        setItems((shown) => (append ? [...shown, ...page.items] : page.items));
        cursorRef.current = cursorOf(page);
        setCursor(cursorRef.current);
        setError(undefined);
      } catch (failure) {
        if (own !== generation.current) return;
        setError(messageOf(failure, 'Unable to load content.'));
      } finally {
        if (own === generation.current) {
          busy.current = false;
          setLoading(false);
        }
      }
    },
    [category, status, badges],
  );

  // The badge filter counts as changed only when its joined text changes.
  const badgeKey = badges.join(',');
  useEffect(() => {
    busy.current = false;
    setItems([]);
    cursorRef.current = undefined;
    setCursor(undefined);
    void load(false);
    // Keyed on the joined badges rather than on `load`, which follows the same filters.
  }, [category, status, badgeKey]);

  // A new observer reports the sentinel's state at once, so a screen that is not yet full keeps
  // asking for pages until it is, or until no cursor is left.
  useEffect(() => {
    if (sentinel === null) return undefined;
    const observer = new IntersectionObserver(
      (entries) => {
        if (entries[0]?.isIntersecting) void load(true);
      },
      { rootMargin: '240px' },
    );
    observer.observe(sentinel);
    return () => observer.disconnect();
  }, [sentinel, cursor, load]);

  return { items, cursor, loading, error, sentinel: setSentinel };
}
