import { useCallback, useEffect, useRef, useState } from 'react';
import { fetchBadges, fetchContentItem, saveContentItem } from '../../lib/api';
import { draftOf, type BadgeEntry, type ContentDraft, type ContentItem } from '../../lib/content';
import { describeFailure, type Failure } from '../../lib/messages';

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
  /** Saves the draft; on success the saved article is shown and the editor closes. */
  save(): Promise<void>;
}

function sameDraft(a: ContentDraft, b: ContentDraft): boolean {
  return JSON.stringify(a) === JSON.stringify(b);
}

/**
 * One article with its editor. A load carries its own liveness flag, cleared when the slug
 * changes or the page goes; a save's outcome applies only while the same slug is shown.
 */
export function useContentItem(slug: string): ContentItemState {
  const [item, setItem] = useState<ContentItem>();
  const [loading, setLoading] = useState(true);
  const [failure, setFailure] = useState<Failure>();
  const [badgeOptions, setBadgeOptions] = useState<BadgeEntry[]>([]);
  const [editing, setEditing] = useState(false);
  const [draft, setDraft] = useState<ContentDraft>(emptyDraft);
  const [saving, setSaving] = useState(false);
  const [badgeField, setBadgeField] = useState('');
  const shownSlug = useRef(slug);

  useEffect(() => {
    let live = true;
    shownSlug.current = slug;
    setLoading(true);
    setFailure(undefined);
    Promise.all([fetchContentItem(slug), fetchBadges()])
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
  }, [slug]);

  const save = useCallback(async () => {
    const savedSlug = slug;
    setSaving(true);
    setFailure(undefined);
    try {
      const saved = await saveContentItem(savedSlug, draft);
      if (shownSlug.current !== savedSlug) return;
      setItem(saved);
      setDraft(draftOf(saved));
      setEditing(false);
    } catch (caught) {
      if (shownSlug.current === savedSlug) setFailure(describeFailure(caught, 'Unable to save changes.'));
    } finally {
      setSaving(false);
    }
  }, [slug, draft]);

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
    cancel: useCallback(() => setEditing(false), []),
    changeDraft,
    setBadgeField,
    save,
  };
}
