import { useRef } from 'react';
import { Link, useParams } from 'react-router';
import { ErrorNotice } from '../../components/ErrorNotice';
import { useAuth } from '../../lib/auth';
import { useFocusOnMount } from '../../lib/useFocusOnMount';
import { PurgeArticle } from './PurgeArticle';
import { RestoreArticle } from './RestoreArticle';
import { useRevisionHistory } from './useRevisionHistory';

export function revisionTime(createdAt: string): string {
  const time = new Date(createdAt);
  return Number.isNaN(time.getTime()) ? createdAt : time.toLocaleString();
}

/** An article's revisions, newest first, each opening the revision it names. */
export function RevisionHistoryPage() {
  const { id = '' } = useParams();
  const history = useRevisionHistory(id);
  const auth = useAuth();
  // A history that ends in a deletion is shown only to its author and the editors, who may
  // bring the article back.
  const deleted = history.items[0]?.operation === 'deleted';
  const heading = useRef<HTMLHeadingElement>(null);
  useFocusOnMount(heading, true);
  const article = `/content/${encodeURIComponent(id)}`;
  const empty = history.items.length === 0;
  let line = '';
  if (history.loading) line = 'Loading revisions…';
  else if (!history.failure && empty) line = 'This article has not been changed yet.';
  else if (!history.failure && !history.more) line = 'That is the whole history.';
  return (
    <section className="detail-page revision-history">
      <Link className="back-link" to={article}>
        ← Back to the article
      </Link>
      <h1 ref={heading} tabIndex={-1}>
        History
      </h1>
      {deleted && auth.canEdit && <RestoreArticle id={id} />}
      {auth.canEdit && auth.role === 'editor' && !history.loading && !history.failure && (
        <PurgeArticle id={id} title={history.items[0]?.title ?? id} />
      )}
      <ol className="revision-list">
        {history.items.map((entry) => (
          <li key={entry.revision}>
            <Link className="revision-link" to={`${article}/history/${entry.revision}`}>
              <span className="revision-number">Revision {entry.revision}</span>
              <span dir="auto">{entry.title}</span>
              <span className="muted">
                <time dateTime={entry.createdAt}>{revisionTime(entry.createdAt)}</time> · {entry.operation} ·{' '}
                {entry.status}
                {entry.actor && ` · by ${entry.actor}`}
              </span>
            </Link>
          </li>
        ))}
      </ol>
      {history.failure && <ErrorNotice failure={history.failure} onRetry={history.retry} busy={history.loading} />}
      <div className="list-status" aria-live="polite" ref={history.sentinel}>
        {line && <p className="muted">{line}</p>}
      </div>
    </section>
  );
}
