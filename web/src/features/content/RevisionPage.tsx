import { useRef } from 'react';
import { Link, useNavigate, useParams } from 'react-router';
import { ErrorNotice } from '../../components/ErrorNotice';
import { mayChange, useAuth } from '../../lib/auth';
import { useFocusOnMount } from '../../lib/useFocusOnMount';
import { BadgeList } from './BadgeList';
import { DiffText } from './DiffText';
import { revisionTime } from './RevisionHistoryPage';
import { useRevision } from './useRevision';

/** One revision, read-only, marked against the current version; its author may restore it. */
export function RevisionPage() {
  const { id = '', revision: number = '' } = useParams();
  const auth = useAuth();
  const navigate = useNavigate();
  const state = useRevision(id, number);
  const heading = useRef<HTMLHeadingElement>(null);
  useFocusOnMount(heading, !state.loading);
  const article = `/content/${encodeURIComponent(id)}`;
  const history = `${article}/history`;

  if (state.loading) {
    return (
      <div className="card">
        <p>Loading revision…</p>
      </div>
    );
  }
  const { revision, current } = state;
  if (revision === undefined) {
    return (
      <div className="card">
        <h1 ref={heading} tabIndex={-1}>
          {state.failure?.notFound ? 'Revision not found' : 'This revision could not be loaded'}
        </h1>
        {state.failure && <ErrorNotice failure={state.failure} />}
        <Link className="card-link" to={history}>
          Back to the history
        </Link>
      </div>
    );
  }
  const shown = revision.content;
  const marked = (field: 'title' | 'summary' | 'body') =>
    current ? <DiffText current={current[field]} shown={shown[field]} /> : shown[field];
  const restorable = current !== undefined && mayChange(auth, current.author);
  const restore = async () => {
    // Replacing the entry: Back from the restored article returns to the history, not here.
    if (await state.restore()) void navigate(article, { replace: true });
  };

  return (
    <article className="detail-page revision-page">
      <Link className="back-link" to={history}>
        ← Back to the history
      </Link>
      {state.failure && <ErrorNotice failure={state.failure} />}
      <div className="detail-heading">
        <p className="eyebrow">
          Revision {revision.revision} · <time dateTime={revision.createdAt}>{revisionTime(revision.createdAt)}</time>
        </p>
        {current && (
          <p className="muted diff-legend">
            Marked against the current version: <ins>underlined</ins> text is only in this version,{' '}
            <del>struck-through</del> text only in the current one.
          </p>
        )}
        <span className="status">{shown.status}</span>
        <h1 ref={heading} tabIndex={-1} dir="auto">
          {marked('title')}
        </h1>
        <p className="muted" dir="auto">
          {marked('summary')}
        </p>
        <BadgeList badges={shown.badges} />
        {restorable && (
          <button type="button" className="primary-button" onClick={() => void restore()} disabled={state.restoring}>
            {state.restoring ? 'Restoring…' : 'Restore this version'}
          </button>
        )}
      </div>
      <div className="body-copy" dir="auto">
        {marked('body')}
      </div>
    </article>
  );
}
