import { useEffect, useState } from 'react';
import { useNavigate } from 'react-router';
import { addressTaken, restoreContentItem } from '../../lib/api';
import { messageOf } from '../../lib/errors';

/** How long Undo is offered after a deletion. */
export const undoMilliseconds = 10_000;

/** The deleted article as the list is told of it. */
export interface DeletedArticle {
  id: string;
  title: string;
}

/** Why a restoration failed, in the reader's words. */
export function restoreFailure(failure: unknown): string {
  if (addressTaken(failure)) return 'Another article has this address now: rename or delete it first.';
  return messageOf(failure, 'The article could not be restored.');
}

/** "Deleted …" with Undo, offered for a while after a deletion; Undo opens the article again. */
export function DeletedNotice({ deleted }: { deleted: DeletedArticle }) {
  const navigate = useNavigate();
  const [offered, setOffered] = useState(true);
  const [failure, setFailure] = useState<string>();
  useEffect(() => {
    const timer = setTimeout(() => setOffered(false), undoMilliseconds);
    return () => clearTimeout(timer);
  }, []);
  if (!offered && failure === undefined) return null;
  const undo = () => {
    restoreContentItem(deleted.id).then(
      (restored) => navigate(`/content/${restored.id}`),
      (error: unknown) => setFailure(restoreFailure(error)),
    );
  };
  return (
    <p className="list-notice" role="status">
      Deleted “{deleted.title}”.{' '}
      {offered && failure === undefined && (
        <button type="button" className="theme-button" onClick={undo}>
          Undo
        </button>
      )}
      {failure}
    </p>
  );
}
