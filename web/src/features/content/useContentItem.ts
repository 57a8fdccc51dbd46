import { useCallback, useEffect, useRef, useState } from 'react';
import { changedMeanwhile, deleteContentItem, fetchBadges, fetchContentItem, saveContentItem } from '../../lib/api';
import { draftOf, saveBodyOf, type BadgeEntry, type ContentDraft, type ContentItem } from '../../lib/content';
import { describeFailure, type Failure } from '../../lib/messages';
import { takePageArticle } from '../../lib/pageArticle';

const emptyDraft: ContentDraft = { title: '', summary: '', body: '', status: '', badges: [] };

export interface ContentItemState {
  item?: ContentItem;
  loading: boolean;
  /** The failed load, or the failed save shown above the editor. */
  failure?: Failure;
  badgeOptions: BadgeEntry[];
  editing: boolean;
  draft: ContentDraft;
  saving: boolean;
  badgeField: string;
  /** The open editor holds something that saving would change. */
  unsaved: boolean;
  edit(): void;
  cancel(): void;
  changeDraft(change: Partial<ContentDraft>): void;
  setBadgeField(text: string): void;
  /**
   * Saves the draft over the version that was opened; on success the saved article is shown and
   * the editor closes. When the article changed meanwhile, the editor stays open with the draft.
   */
  save(): Promise<void>;
  /** The last save was refused because someone changed the article since it was opened. */
  changed: boolean;
  /** Drops the draft and shows the article as it is now. */
  showCurrent(): Promise<void>;
  /** Saves the draft over whatever the article is now. */
  saveOver(): Promise<void>;
  deleting: boolean;
  /** Retires the shown version; true when it is gone. */
  remove(): Promise<boolean>;
}

/** The saved article as readers get it; when that cannot be read now, as saved, shown as plain text. */
async function withRenderedBody(saved: ContentItem): Promise<ContentItem> {
  try {
    const rendered = await fetchContentItem(saved.id);
    return rendered.etag !== undefined && rendered.etag === saved.etag ? rendered : saved;
  } catch {
    return saved;
  }
}

function sameDraft(a: ContentDraft, b: ContentDraft): boolean {
  return JSON.stringify(a) === JSON.stringify(b);
}

/**
 * One article with its editor. A load carries its own liveness flag, cleared when the slug
 * changes or the page goes; a save's outcome applies only while the same slug is shown.
 */
export function useContentItem(slug: string): ContentItemState {
  // The article the server sent with the page, shown from the first render on.
  const [pageItem] = useState(() => takePageArticle(slug));
  const [item, setItem] = useState<ContentItem | undefined>(pageItem);
  const [loading, setLoading] = useState(pageItem === undefined);
  const [failure, setFailure] = useState<Failure>();
  const [badgeOptions, setBadgeOptions] = useState<BadgeEntry[]>([]);
  const [editing, setEditing] = useState(false);
  const [draft, setDraft] = useState<ContentDraft>(pageItem ? draftOf(pageItem) : emptyDraft);
  const [saving, setSaving] = useState(false);
  const [badgeField, setBadgeField] = useState('');
  const [changed, setChanged] = useState(false);
  const [deleting, setDeleting] = useState(false);
  const shownSlug = useRef(slug);
  const pageItemUsed = useRef(false);

  useEffect(() => {
    let live = true;
    shownSlug.current = slug;
    // Only the first view of the page's own article is already here.
    const given = pageItem?.id === slug && !pageItemUsed.current ? pageItem : undefined;
    pageItemUsed.current = true;
    setLoading(given === undefined);
    setFailure(undefined);
    setChanged(false);
    Promise.all([given ?? fetchContentItem(slug), fetchBadges()])
      .then(
        ([article, badges]) => {
          if (!live) return;
          setItem(article);
          setBadgeOptions(badges);
          setDraft(draftOf(article));
        },
        (caught: unknown) => {
          if (!live) return;
          setItem(undefined);
          setFailure(describeFailure(caught, 'Unable to load content.'));
        },
      )
      .finally(() => {
        if (live) setLoading(false);
      });
    return () => {
      live = false;
    };
  }, [slug, pageItem]);

  /** Saves the draft; `guarded`: only over the version that was opened. */
  const saveDraft = useCallback(
    async (guarded: boolean) => {
      if (item === undefined) return;
      const savedSlug = slug;
      setSaving(true);
      setFailure(undefined);
      setChanged(false);
      try {
        const saved = await saveContentItem(savedSlug, saveBodyOf(draft, item), guarded ? item.etag : undefined);
        if (shownSlug.current !== savedSlug) return;
        setItem(await withRenderedBody(saved));
        setDraft(draftOf(saved));
        setEditing(false);
      } catch (caught) {
        if (shownSlug.current !== savedSlug) return;
        setChanged(changedMeanwhile(caught));
        setFailure(describeFailure(caught, 'Unable to save changes.'));
      } finally {
        setSaving(false);
      }
    },
    [slug, draft, item],
  );

  const showCurrent = useCallback(async () => {
    const shown = slug;
    setFailure(undefined);
    try {
      const current = await fetchContentItem(shown);
      if (shownSlug.current !== shown) return;
      setChanged(false);
      setItem(current);
      setDraft(draftOf(current));
      setBadgeField('');
      setEditing(false);
    } catch (caught) {
      if (shownSlug.current === shown) setFailure(describeFailure(caught, 'Unable to load content.'));
    }
  }, [slug]);

  const remove = useCallback(async () => {
    const removed = slug;
    setDeleting(true);
    setFailure(undefined);
    try {
      await deleteContentItem(removed, item?.etag);
      return true;
    } catch (caught) {
      if (shownSlug.current === removed) setFailure(describeFailure(caught, 'Unable to delete the article.'));
      return false;
    } finally {
      setDeleting(false);
    }
  }, [slug, item]);

  const changeDraft = useCallback(
    (change: Partial<ContentDraft>) => setDraft((current) => ({ ...current, ...change })),
    [],
  );

  const unsaved =
    editing && item !== undefined && (!sameDraft(draft, draftOf(item)) || badgeField.trim() !== '');

  return {
    item,
    loading,
    failure,
    badgeOptions,
    editing,
    draft,
    saving,
    badgeField,
    unsaved,
    edit: useCallback(() => setEditing(true), []),
    cancel: useCallback(() => {
      setEditing(false);
      setChanged(false);
    }, []),
    changeDraft,
    setBadgeField,
    save: useCallback(() => saveDraft(true), [saveDraft]),
    changed,
    showCurrent,
    saveOver: useCallback(() => saveDraft(false), [saveDraft]),
    deleting,
    remove,
  };
}
