// A stand-in for the server in front-end tests: fetch answered by handlers keyed on
// "METHOD /path", with every request recorded.
import { vi } from 'vitest';

export type Handler = (request: Request) => Response | Promise<Response>;

export function json(body: unknown, status = 200): Response {
  return new Response(JSON.stringify(body), {
    status,
    headers: { 'Content-Type': 'application/json' },
  });
}

export function text(body: string, status: number): Response {
  return new Response(body, { status });
}

export interface Deferred<T = Response> {
  promise: Promise<T>;
  resolve(value: T): void;
  reject(reason: unknown): void;
}

/** A reply the test releases when it chooses, to order overlapping requests. */
export function deferred<T = Response>(): Deferred<T> {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((ok, fail) => {
    resolve = ok;
    reject = fail;
  });
  return { promise, resolve, reject };
}

export interface FakeApi {
  /** Every request so far, in order. */
  requests: Request[];
  /** The arguments fetch was called with, exactly as the client passed them. */
  calls: Array<[string, RequestInit | undefined]>;
  /** Requests whose path (with query) starts with the given text. */
  to(prefix: string): Request[];
}

/**
 * Stubs fetch. A handler is chosen by method and path without query; a request nobody handles
 * answers 404 with the server's plain not-found text.
 */
export function fakeApi(handlers: Record<string, Handler>): FakeApi {
  const requests: Request[] = [];
  const calls: Array<[string, RequestInit | undefined]> = [];
  vi.stubGlobal(
    'fetch',
    vi.fn(async (input: RequestInfo | URL, init?: RequestInit) => {
      calls.push([String(input), init]);
      const request = new Request(new URL(String(input), 'http://backlog.test'), init);
      requests.push(request);
      const url = new URL(request.url);
      const handler = handlers[`${request.method} ${url.pathname}`];
      return handler ? handler(request) : text('404 page not found\n', 404);
    }),
  );
  return {
    requests,
    calls,
    to: (prefix) =>
      requests.filter((request) => {
        const url = new URL(request.url);
        return (url.pathname + url.search).startsWith(prefix);
      }),
  };
}
