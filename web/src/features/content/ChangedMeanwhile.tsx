import { useRef } from 'react';
import { useFocusOnMount } from '../../lib/useFocusOnMount';

interface ChangedMeanwhileProps {
  onShowCurrent(): void;
  onSaveOver(): void;
  busy: boolean;
}

/**
 * Shown above the editor when a save was refused because someone changed the article since it
 * was opened. The typed text stays in the editor until one of the two choices is made. The
 * notice takes the focus, which brings it into view above a long form and puts both choices next
 * on the keyboard's way.
 */
export function ChangedMeanwhile({ onShowCurrent, onSaveOver, busy }: ChangedMeanwhileProps) {
  const notice = useRef<HTMLDivElement>(null);
  useFocusOnMount(notice, true);
  return (
    <div ref={notice} className="error" role="alert" tabIndex={-1}>
      <p>Someone changed this article while you were editing it. Your text is still in the editor.</p>
      <div className="actions">
        <button type="button" className="secondary-button" onClick={onShowCurrent} disabled={busy}>
          Show the current version
        </button>
        <button type="button" className="secondary-button" onClick={onSaveOver} disabled={busy}>
          Save mine over it
        </button>
      </div>
    </div>
  );
}
