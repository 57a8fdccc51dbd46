import { useCallback, useEffect, useRef, useState } from 'react';
import { fetchContentItem, fetchRevision, saveContentItem } from '../../lib/api';
import { draftOf, saveBodyOf, type ContentItem, type Revision } from '../../lib/content';
import { describeFailure, type Failure } from '../../lib/messages';

export interface RevisionState {
  revision?: Revision;
  /** The article as it stands, to mark the revision against; absent once it is gone. */
  current?: ContentItem;
  loading: boolean;
  /** The failed load, or the failed restore. */
  failure?: Failure;
  restoring: boolean;
  /** Saves the revision's text as a new revision; resolves to whether it was saved. */
  restore(): Promise<boolean>;
}

/** One revision with the article it is compared with, and its restore. */
export function useRevision(slug: string, number: string): RevisionState {
  const [revision, setRevision] = useState<Revision>();
  const [current, setCurrent] = useState<ContentItem>();
  const [loading, setLoading] = useState(true);
  const [failure, setFailure] = useState<Failure>();
  const [restoring, setRestoring] = useState(false);
  const shown = useRef(`${slug}/${number}`);

  useEffect(() => {
    let live = true;
    shown.current = `${slug}/${number}`;
    setLoading(true);
    setFailure(undefined);
    // A revision of an article that is gone is still shown, unmarked.
    Promise.all([fetchRevision(slug, number), fetchContentItem(slug).catch(() => undefined)])
      .then(
        ([loaded, article]) => {
          if (!live) return;
          setRevision(loaded);
          setCurrent(article);
        },
        (caught: unknown) => {
          if (!live) return;
          setRevision(undefined);
          setFailure(describeFailure(caught, 'Unable to load the revision.'));
        },
      )
      .finally(() => {
        if (live) setLoading(false);
      });
    return () => {
      live = false;
    };
  }, [slug, number]);

  const restore = useCallback(async () => {
    if (revision === undefined) return false;
    const own = `${slug}/${number}`;
    setRestoring(true);
    setFailure(undefined);
    try {
      // The article keeps its publication time: restoring old words does not re-date it.
      const old = { ...draftOf(revision.content), publishedAt: undefined };
      const body = current ? saveBodyOf(old, current) : old;
      await saveContentItem(slug, body);
      return shown.current === own;
    } catch (caught) {
      // The same words as a failed save in the editor.
      if (shown.current === own) setFailure(describeFailure(caught, 'Unable to save changes.'));
      return false;
    } finally {
      setRestoring(false);
    }
  }, [slug, number, revision, current]);

  return { revision, current, loading, failure, restoring, restore };
}
