import { useState } from 'react';
import { useNavigate } from 'react-router';
import { purgeContentItem } from '../../lib/api';
import { messageOf } from '../../lib/errors';

/**
 * "Purge" for an editor on an article's history: after a confirmation that names the article, it
 * and its whole history leave the store for good, and the list opens.
 */
export function PurgeArticle({ id, title }: { id: string; title: string }) {
  const navigate = useNavigate();
  const [busy, setBusy] = useState(false);
  const [failure, setFailure] = useState<string>();
  const purge = () => {
    if (!window.confirm(`Purge "${title}" and its whole history for good?`)) return;
    setBusy(true);
    setFailure(undefined);
    purgeContentItem(id).then(
      () => navigate('/content', { replace: true }),
      (error: unknown) => {
        setBusy(false);
        setFailure(messageOf(error, 'The article could not be purged.'));
      },
    );
  };
  return (
    <p className="purge-article">
      <button type="button" className="secondary-button" disabled={busy} onClick={purge}>
        {busy ? 'Purging…' : 'Purge'}
      </button>
      {failure && <span role="alert"> {failure}</span>}
    </p>
  );
}
