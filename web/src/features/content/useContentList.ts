import { useCallback, useEffect, useRef, useState } from 'react';
import { fetchContentPage } from '../../lib/api';
import type { ContentItem, ContentPage } from '../../lib/content';
import { describeFailure, type Failure } from '../../lib/messages';
import { filterKey, type ListFilters } from './listFilters';

/** A list already loaded for the same filters, taken up again instead of loading from the start. */
export interface LoadedList {
  items: ContentItem[];
  cursor?: string;
}

export interface ContentListState extends LoadedList {
  loading: boolean;
  failure?: Failure;
  /** Asks again for the page whose request failed. */
  retry(): void;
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
export function useContentList(filters: ListFilters, restored?: LoadedList): ContentListState {
  const [items, setItems] = useState<ContentItem[]>(restored?.items ?? []);
  const [cursor, setCursor] = useState<string | undefined>(restored?.cursor);
  const [loading, setLoading] = useState(restored === undefined);
  const [failure, setFailure] = useState<Failure>();
  const [sentinel, setSentinel] = useState<HTMLElement | null>(null);
  const cursorRef = useRef<string | undefined>(restored?.cursor);
  const busy = useRef(false);
  const generation = useRef(0);
  // The filters whose list is held: a restored list needs no reload for them.
  const heldKey = useRef<string | undefined>(restored === undefined ? undefined : filterKey(filters));
  const { query, category, status, badges } = filters;

  const load = useCallback(
    async (append: boolean) => {
      if (busy.current || (append && cursorRef.current === undefined)) return;
      if (!append) generation.current += 1;
      const own = generation.current;
      busy.current = true;
      setLoading(true);
      try {
        const page = await fetchContentPage(append ? cursorRef.current : undefined, category, status, badges, query);
        if (own !== generation.current) return;
        setItems((shown) => (append ? [...shown, ...page.items] : page.items));
        cursorRef.current = cursorOf(page);
        setCursor(cursorRef.current);
        setFailure(undefined);
      } catch (caught) {
        if (own !== generation.current) return;
        setFailure(describeFailure(caught, 'Unable to load content.'));
      } finally {
        if (own === generation.current) {
          busy.current = false;
          setLoading(false);
        }
      }
    },
    [query, category, status, badges],
  );

  const key = filterKey(filters);
  // `load` changes with the filters' identity; the list starts again only when they differ in content.
  const latestLoad = useRef(load);
  useEffect(() => {
    latestLoad.current = load;
  }, [load]);
  useEffect(() => {
    if (heldKey.current === key) return;
    heldKey.current = key;
    busy.current = false;
    setItems([]);
    cursorRef.current = undefined;
    setCursor(undefined);
    void latestLoad.current(false);
  }, [key]);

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

  // A failed first page starts the list again; a failed further page is asked for once more.
  const retry = useCallback(() => void load(cursorRef.current !== undefined), [load]);

  return { items, cursor, loading, failure, retry, sentinel: setSentinel };
}
