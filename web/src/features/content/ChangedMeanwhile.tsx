interface ChangedMeanwhileProps {
  onShowCurrent(): void;
  onSaveOver(): void;
  busy: boolean;
}

/**
 * Shown above the editor when a save was refused because someone changed the article since it
 * was opened. The typed text stays in the editor until one of the two choices is made.
 */
export function ChangedMeanwhile({ onShowCurrent, onSaveOver, busy }: ChangedMeanwhileProps) {
  return (
    <div className="error" role="alert">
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
