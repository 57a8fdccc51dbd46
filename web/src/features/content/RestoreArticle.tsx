import { useState } from 'react';
import { useNavigate } from 'react-router';
import { restoreContentItem } from '../../lib/api';
import { restoreFailure } from './DeletedNotice';

/** "Restore this article" for a deleted article's history: brings it back and opens it. */
export function RestoreArticle({ id }: { id: string }) {
  const navigate = useNavigate();
  const [busy, setBusy] = useState(false);
  const [failure, setFailure] = useState<string>();
  const restore = () => {
    setBusy(true);
    setFailure(undefined);
    restoreContentItem(id).then(
      (restored) => navigate(`/content/${restored.id}`),
      (error: unknown) => {
        setBusy(false);
        setFailure(restoreFailure(error));
      },
    );
  };
  return (
    <p className="restore-article">
      <button type="button" className="primary-button" disabled={busy} onClick={restore}>
        {busy ? 'Restoring…' : 'Restore this article'}
      </button>
      {failure && <span role="alert"> {failure}</span>}
    </p>
  );
}
