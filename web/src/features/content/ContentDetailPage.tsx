import { useRef, useState } from 'react';
import { Link, useNavigate, useNavigationType, useParams } from 'react-router';
import { ErrorNotice } from '../../components/ErrorNotice';
import { mayChange, useAuth } from '../../lib/auth';
import { useDocumentTitle } from '../../lib/useDocumentTitle';
import type { Failure } from '../../lib/messages';
import { useFocusOnMount } from '../../lib/useFocusOnMount';
import { ChangedMeanwhile } from './ChangedMeanwhile';
import { ContentEditor } from './ContentEditor';
import { ReadingView, type ReadingFocus } from './ReadingView';
import { useContentItem } from './useContentItem';
import { useLeaveGuard } from './useLeaveGuard';

/** The view for an article that could not be shown: missing, or a load that failed. */
function LoadFailure({ failure, focus }: { failure?: Failure; focus: boolean }) {
  const heading = useRef<HTMLHeadingElement>(null);
  useFocusOnMount(heading, focus);
  return (
    <div className="card">
      <h1 ref={heading} tabIndex={-1}>
        {failure?.notFound ? 'Article not found' : 'This article could not be loaded'}
      </h1>
      <ErrorNotice failure={failure ?? { message: 'Content not found.', notFound: true }} />
      <Link className="card-link" to="/content">
        Back to content
      </Link>
    </div>
  );
}

export function ContentDetailPage() {
  const { id = '' } = useParams();
  const auth = useAuth();
  const content = useContentItem(id);
  const navigate = useNavigate();
  // Arriving from a link puts the focus on the article; a fresh page load leaves it to the browser.
  const arrived = useNavigationType() !== 'POP';
  const [readingFocus, setReadingFocus] = useState<ReadingFocus | undefined>(arrived ? 'heading' : undefined);
  useLeaveGuard(content.unsaved);
  useDocumentTitle(content.item?.title);

  if (content.loading) {
    return (
      <div className="card">
        <p>Loading content…</p>
      </div>
    );
  }
  const { item } = content;
  if (item === undefined) return <LoadFailure failure={content.failure} focus={arrived} />;

  return (
    <article className="detail-page">
      <nav className="detail-links" aria-label="Article">
        <Link className="back-link" to="/content">
          ← All content
        </Link>
        {!content.editing && (
          <Link className="back-link" to={`/content/${encodeURIComponent(id)}/history`}>
            History
          </Link>
        )}
      </nav>
      {content.changed ? (
        <ChangedMeanwhile
          onShowCurrent={() => {
            setReadingFocus('heading');
            void content.showCurrent();
          }}
          onSaveOver={() => {
            setReadingFocus('heading');
            void content.saveOver();
          }}
          busy={content.saving}
        />
      ) : (
        content.failure && <ErrorNotice failure={content.failure} />
      )}
      {content.editing ? (
        <ContentEditor
          heading="Edit article"
          submitLabel="Save changes"
          draft={content.draft}
          onDraftChange={content.changeDraft}
          badgeOptions={content.badgeOptions}
          badgeField={content.badgeField}
          onBadgeFieldChange={content.setBadgeField}
          saving={content.saving}
          onSave={() => {
            setReadingFocus('heading');
            void content.save();
          }}
          onCancel={() => {
            setReadingFocus('edit');
            content.cancel();
          }}
        />
      ) : (
        <ReadingView
          item={item}
          editable={mayChange(auth, item.author)}
          onEdit={content.edit}
          onDelete={() => {
            if (!window.confirm(`Delete the article "${item.title}"? It disappears from the list.`)) return;
            void content.remove().then((removed) => {
              if (removed) navigate('/content', { state: { deleted: { id: item.id, title: item.title } } });
            });
          }}
          deleting={content.deleting}
          focus={readingFocus}
        />
      )}
    </article>
  );
}
