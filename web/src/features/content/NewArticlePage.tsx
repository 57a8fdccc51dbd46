import { useCallback, useEffect, useState } from 'react';
import { useNavigate } from 'react-router';
import { ErrorNotice } from '../../components/ErrorNotice';
import { createContentItem, fetchBadges } from '../../lib/api';
import { useAuth } from '../../lib/auth';
import type { BadgeEntry, ContentDraft, ContentItem } from '../../lib/content';
import { describeFailure, type Failure } from '../../lib/messages';
import { ContentEditor } from './ContentEditor';
import { useLeaveGuard } from './useLeaveGuard';

const emptyDraft: ContentDraft = { title: '', summary: '', body: '', status: 'draft', badges: [] };

/** An empty editor for a new article; saving opens the new article's page. */
export function NewArticlePage() {
  const auth = useAuth();
  const navigate = useNavigate();
  const [draft, setDraft] = useState<ContentDraft>(emptyDraft);
  const [badgeField, setBadgeField] = useState('');
  const [badgeOptions, setBadgeOptions] = useState<BadgeEntry[]>([]);
  const [saving, setSaving] = useState(false);
  const [failure, setFailure] = useState<Failure>();
  const [created, setCreated] = useState<ContentItem>();
  const typed = JSON.stringify(draft) !== JSON.stringify(emptyDraft) || badgeField.trim() !== '';
  useLeaveGuard(typed && created === undefined);

  useEffect(() => {
    // Suggestions only: without them the badge field still takes any badge.
    fetchBadges().then(setBadgeOptions, () => undefined);
  }, []);
  // After the render that lifted the leave guard, so that going to the new page does not ask.
  useEffect(() => {
    if (created) navigate(`/content/${encodeURIComponent(created.id)}`);
  }, [created, navigate]);

  const save = useCallback(async () => {
    setSaving(true);
    setFailure(undefined);
    try {
      setCreated(await createContentItem(draft));
    } catch (caught) {
      setFailure(describeFailure(caught, 'Unable to save the article.'));
    } finally {
      setSaving(false);
    }
  }, [draft]);
  const changeDraft = useCallback(
    (change: Partial<ContentDraft>) => setDraft((current) => ({ ...current, ...change })),
    [],
  );

  if (auth.loading) {
    return (
      <div className="card">
        <p>Loading…</p>
      </div>
    );
  }
  if (!auth.canEdit) {
    return (
      <div className="card">
        <h1>Sign in to write an article</h1>
        <p>Only signed-in authors can write articles.</p>
      </div>
    );
  }
  return (
    <article className="detail-page">
      {failure && <ErrorNotice failure={failure} />}
      <ContentEditor
        heading="New article"
        submitLabel="Save article"
        draft={draft}
        onDraftChange={changeDraft}
        badgeOptions={badgeOptions}
        badgeField={badgeField}
        onBadgeFieldChange={setBadgeField}
        saving={saving}
        onSave={() => void save()}
        onCancel={() => navigate('/content')}
      />
    </article>
  );
}
