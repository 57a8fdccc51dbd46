// Failures as people read them: a sentence that says what happened and what to do, with what
// the server actually sent kept beside it for the curious. Texts that the client fixes itself
// ("Unable to load content.", the 401 sentence) are already meant for people and stay as they are.
import { ApiError, messageOf } from './errors';

export interface Failure {
  /** The sentence a view leads with. */
  message: string;
  /** The server's reply or the browser's own words, shown as secondary detail. */
  detail?: string;
  /** The article asked for does not exist. */
  notFound: boolean;
}

const serverMessages: Record<string, string> = {
  'content not found': 'This article does not exist. It may have been renamed or removed.',
  'invalid content': 'The article was not saved: its title and its body must not be blank.',
  'you can only edit your own content': 'The article was not saved: you can only edit your own articles.',
  'content too large': 'The article was not saved: it is too long.',
  'request body too large': 'The article was not saved: it is too long.',
  'slug already exists': 'The article was not saved: another article already has that address.',
  'content changed': 'Someone changed this article meanwhile.',
  'store unavailable': 'The articles cannot be reached just now. Please try again in a moment.',
};

const longestDetail = 2000;

/** The "error" member of a JSON error body, when the body is one. */
function serverError(body: string): string | undefined {
  try {
    const parsed: unknown = JSON.parse(body);
    if (typeof parsed === 'object' && parsed !== null && 'error' in parsed) {
      const { error } = parsed as { error: unknown };
      return typeof error === 'string' ? error : undefined;
    }
  } catch {
    // Not JSON: a plain-text or HTML reply.
  }
  return undefined;
}

function refusal(failure: ApiError): Failure {
  const detail = failure.body.trim().slice(0, longestDetail) || undefined;
  // A message the client chose itself (no body, or a status with a fixed sentence) stands alone.
  if (failure.message !== failure.body) return { message: failure.message, detail, notFound: false };
  if (failure.html) {
    return {
      message: `The server is not answering properly just now (status ${failure.status}). Please try again in a moment.`,
      detail,
      notFound: false,
    };
  }
  const error = serverError(failure.body);
  const known = error === undefined ? undefined : serverMessages[error];
  return {
    message: known ?? `The server refused the request (status ${failure.status}).`,
    detail,
    notFound: error === 'content not found' && failure.status === 404,
  };
}

/** What a view shows for a failed operation; `fallback` stands for a failure with no message. */
export function describeFailure(failure: unknown, fallback: string): Failure {
  if (!(failure instanceof ApiError)) return { message: messageOf(failure, fallback), notFound: false };
  const browserWords = failure.message || undefined;
  switch (failure.kind) {
    case 'refused':
      return refusal(failure);
    case 'timeout':
      return { message: 'The server took too long to answer. Please try again.', notFound: false };
    case 'unreachable':
      return {
        message: 'The server could not be reached. Check your connection, then try again.',
        detail: browserWords,
        notFound: false,
      };
    case 'unreadable':
      return { message: 'The server sent a reply that could not be read.', detail: browserWords, notFound: false };
  }
}
