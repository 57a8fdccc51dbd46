import { useEffect, useRef, useState } from 'react';
import { Link, useParams } from 'react-router';
import { fetchBadges, fetchContentItem, saveContentItem } from '../../lib/api';
import { useAuth } from '../../lib/auth';
import { draftOf, type BadgeEntry, type ContentDraft, type ContentItem } from '../../lib/content';
import { messageOf } from '../../lib/errors';
import { ContentEditor } from './ContentEditor';
import { ReadingView } from './ReadingView';

const emptyDraft: ContentDraft = { title: '', summary: '', body: '', status: '', badges: [] };

export function ContentDetailPage() {
  const { id = '' } = useParams();
  const auth = useAuth();
  const [item, setItem] = useState<ContentItem>();
  const [loading, setLoading] = useState(true);
  const [error, setError] = useState<string>();
  const [badgeOptions, setBadgeOptions] = useState<BadgeEntry[]>([]);
  const [editing, setEditing] = useState(false);
  const [draft, setDraft] = useState<ContentDraft>(emptyDraft);
  const [saving, setSaving] = useState(false);
  const [badgeField, setBadgeField] = useState('');
  // The article the page shows now; a save that returns after a change of article is dropped.
  const shownId = useRef(id);

  useEffect(() => {
    let live = true;
    shownId.current = id;
    setLoading(true);
    setError(undefined);
    Promise.all([fetchContentItem(id), fetchBadges()])
      .then(
        ([article, badges]) => {
          if (!live) return;
          setItem(article);
          setBadgeOptions(badges);
          setDraft(draftOf(article));
        },
        (failure: unknown) => {
          if (!live) return;
          setItem(undefined);
          setError(messageOf(failure, 'Unable to load content.'));
        },
      )
      .finally(() => {
        if (live) setLoading(false);
      });
    return () => {
      live = false;
    };
  }, [id]);

  const save = async () => {
    const savedId = id;
    setSaving(true);
    setError(undefined);
    try {
      const saved = await saveContentItem(savedId, draft);
      if (shownId.current !== savedId) return;
      setItem(saved);
      setDraft(draftOf(saved));
      setEditing(false);
    } catch (failure) {
      if (shownId.current === savedId) setError(messageOf(failure, 'Unable to save changes.'));
    } finally {
      setSaving(false);
    }
  };

  if (loading) {
    return (
      <div className="card">
        <p>Loading content…</p>
      </div>
    );
  }
  if (item === undefined) {
    return (
      <div className="card">
        <p className="error" role="alert">
          {error || 'Content not found.'}
        </p>
        <Link to="/content">Back to content</Link>
      </div>
    );
  }
  return (
    <article className="detail-page">
      <Link className="back-link" to="/content">
        ← All content
      </Link>
      {error && (
        <p className="error" role="alert">
          {error}
        </p>
      )}
      {editing ? (
        <ContentEditor
          draft={draft}
          onDraftChange={(change) => setDraft((current) => ({ ...current, ...change }))}
          badgeOptions={badgeOptions}
          badgeField={badgeField}
          onBadgeFieldChange={setBadgeField}
          saving={saving}
          onSave={() => void save()}
          onCancel={() => setEditing(false)}
        />
      ) : (
        <ReadingView
          item={item}
          editable={auth.canEdit && auth.username === item.author}
          onEdit={() => setEditing(true)}
        />
      )}
    </article>
  );
}
