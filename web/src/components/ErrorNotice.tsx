import type { Failure } from '../lib/messages';

interface ErrorNoticeProps {
  failure: Failure;
  /** Shows a "Try again" button that calls this. */
  onRetry?(): void;
  /** The retry is under way: the button waits. */
  busy?: boolean;
}

/** An error line: the sentence first, what the server or browser said folded away beneath it. */
export function ErrorNotice({ failure, onRetry, busy = false }: ErrorNoticeProps) {
  return (
    <div className="error" role="alert">
      <p>{failure.message}</p>
      {failure.detail && (
        <details>
          <summary>Details</summary>
          <pre dir="auto">{failure.detail}</pre>
        </details>
      )}
      {onRetry && (
        <button type="button" className="secondary-button retry-button" onClick={onRetry} disabled={busy}>
          Try again
        </button>
      )}
    </div>
  );
}
