import { useCallback, useEffect, useRef, useState } from 'react';
import { fetchRevisionPage } from '../../lib/api';
import type { RevisionEntry } from '../../lib/content';
import { describeFailure, type Failure } from '../../lib/messages';

export interface RevisionHistoryState {
  items: RevisionEntry[];
  /** More revisions may follow. */
  more: boolean;
  loading: boolean;
  failure?: Failure;
  retry(): void;
  /** Put on the status line: coming within reach of the viewport loads the next page. */
  sentinel: (element: HTMLElement | null) => void;
}

/**
 * An article's history, newest first, loaded page by page as the list page loads its articles.
 * One request runs at a time; what arrives for a slug no longer shown is dropped.
 */
export function useRevisionHistory(slug: string): RevisionHistoryState {
  const [items, setItems] = useState<RevisionEntry[]>([]);
  const [cursor, setCursor] = useState<string>();
  const [more, setMore] = useState(true);
  const [loading, setLoading] = useState(true);
  const [failure, setFailure] = useState<Failure>();
  const [sentinel, setSentinel] = useState<HTMLElement | null>(null);
  const busy = useRef(false);
  const shownSlug = useRef(slug);

  const load = useCallback(
    async (from: string | undefined) => {
      if (busy.current) return;
      busy.current = true;
      setLoading(true);
      try {
        const page = await fetchRevisionPage(slug, from);
        if (shownSlug.current !== slug) return;
        setItems((shown) => (from === undefined ? page.items : [...shown, ...page.items]));
        setCursor(page.nextCursor);
        setMore(page.nextCursor !== undefined);
        setFailure(undefined);
      } catch (caught) {
        if (shownSlug.current === slug) setFailure(describeFailure(caught, 'Unable to load the history.'));
      } finally {
        if (shownSlug.current === slug) {
          busy.current = false;
          setLoading(false);
        }
      }
    },
    [slug],
  );

  useEffect(() => {
    shownSlug.current = slug;
    busy.current = false;
    setItems([]);
    setMore(true);
    void load(undefined);
  }, [slug, load]);

  useEffect(() => {
    if (sentinel === null || !more || failure) return undefined;
    const observer = new IntersectionObserver(
      (entries) => {
        if (entries[0]?.isIntersecting && cursor !== undefined) void load(cursor);
      },
      { rootMargin: '240px' },
    );
    observer.observe(sentinel);
    return () => observer.disconnect();
  }, [sentinel, cursor, more, failure, load]);

  const retry = useCallback(() => void load(cursor), [load, cursor]);

  return { items, more, loading, failure, retry, sentinel: setSentinel };
}
