/** How a request failed: refused by the server, never answered in time, unreachable, or unreadable. */
export type FailureKind = 'refused' | 'timeout' | 'unreachable' | 'unreadable';

/**
 * A failed API operation. The message is the client's own text (the server's body for most
 * refusals); status, body and html tell a view what kind of reply, if any, came back.
 */
export class ApiError extends Error {
  readonly kind: FailureKind;
  readonly status?: number;
  readonly body: string;
  /** The reply was an HTML page, as a proxy in front of the server sends. */
  readonly html: boolean;

  constructor(message: string, reply: { kind: FailureKind; status?: number; body?: string; html?: boolean }) {
    super(message);
    this.name = 'ApiError';
    this.kind = reply.kind;
    this.status = reply.status;
    this.body = reply.body ?? '';
    this.html = reply.html ?? false;
  }
}

/** The message a view shows for a failure, or the fallback when the failure carries none. */
export function messageOf(failure: unknown, fallback: string): string {
  return failure instanceof Error && failure.message ? failure.message : fallback;
}
