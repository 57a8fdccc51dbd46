// The API client: every request of the application goes through this module. Operations fail
// with an ApiError that carries the client's message and what is known of the reply; views turn
// it into a sentence for people (lib/messages). Nothing is retried or cached; a request that gets
// no answer within the time limit fails rather than hanging the view.
import { apiBase, demoUsersPath, endpoints, logoutPath, mediaPath, previewPath, sudoPath } from './config';
import {
  asRecord,
  itemsOf,
  toBadgeEntry,
  toCategoryEntry,
  toContentItem,
  toContentPage,
  toRevision,
  toRevisionPage,
  type BadgeEntry,
  type CategoryEntry,
  type ContentDraft,
  type ContentItem,
  type ContentPage,
  type JsonRecord,
  type Revision,
  type RevisionPage,
} from './content';
import { ApiError } from './errors';
import { readDemoToken } from './storage';

export interface DemoUser {
  username: string;
  name: string;
}

export interface SudoResult extends JsonRecord {
  token: string;
  user: DemoUser;
}

/** The session reply as received, with `canEdit` filled from "CanEdit" when only that is set. */
export type SessionState = JsonRecord;

export interface ContentRequestOptions {
  method?: string;
  headers?: Record<string, string>;
  body?: string;
}

const webScheme = /^https?:\/\//i;
const acceptJson = { Accept: 'application/json' };
export const requestTimeoutMs = 15_000;

/**
 * The one place that calls fetch. `read` turns the reply into the result; the time limit covers
 * the reply's body too, since a server can stall in the middle of one.
 */
async function send<T>(path: string, init: RequestInit, read: (response: Response) => Promise<T>): Promise<T> {
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(), requestTimeoutMs);
  try {
    return await read(await fetch(apiUrl(path), { ...init, signal: controller.signal }));
  } catch (failure) {
    if (failure instanceof ApiError) throw failure;
    if (controller.signal.aborted) throw new ApiError('The request timed out.', { kind: 'timeout' });
    // A reply that should be JSON and is not, or no reply at all: the browser's own message.
    const message = failure instanceof Error ? failure.message : '';
    throw new ApiError(message, { kind: failure instanceof SyntaxError ? 'unreadable' : 'unreachable' });
  } finally {
    clearTimeout(timer);
  }
}

/** A non-OK reply as an error; `message` picks the client's text, given the reply's body. */
async function refusal(response: Response, message: (body: string) => string): Promise<ApiError> {
  const body = await response.text();
  return new ApiError(message(body), {
    kind: 'refused',
    status: response.status,
    body,
    html: (response.headers.get('Content-Type') ?? '').includes('html') || body.trimStart().startsWith('<'),
  });
}

export function apiUrl(path: string): string {
  if (webScheme.test(path)) return path;
  const base = apiBase().replace(/\/$/, '');
  return base + (path.startsWith('/') ? path : `/${path}`);
}

/** The bearer header for the demo token of this tab, when one is stored. */
export function authHeaders(): Record<string, string> {
  const token = readDemoToken();
  return token ? { Authorization: `Bearer ${token}` } : {};
}

/** The demo accounts; any refusal (outside the demo profile there are none) is an empty list. */
export async function fetchDemoUsers(): Promise<DemoUser[]> {
  return send(demoUsersPath, { headers: acceptJson }, async (response) => {
    if (!response.ok) return [];
    return itemsOf(await response.json(), (entry) => {
      const user = asRecord(entry);
      return { username: String(user.username ?? ''), name: String(user.name ?? '') };
    });
  });
}

export async function postSudo(username: string, password: string): Promise<SudoResult> {
  const init = {
    method: 'POST',
    headers: { ...acceptJson, 'Content-Type': 'application/json' },
    body: JSON.stringify({ username, password }),
  };
  return send(sudoPath, init, async (response) => {
    if (!response.ok) throw await refusal(response, () => 'sudo: authentication failed');
    return (await response.json()) as SudoResult;
  });
}

/** Ends the demo session of `token` on the server; fails with the refusal, if any. */
export async function postLogout(token: string): Promise<void> {
  const init = { method: 'POST', headers: { ...acceptJson, Authorization: `Bearer ${token}` } };
  return send(logoutPath, init, async (response) => {
    if (!response.ok) throw await refusal(response, () => 'Unable to sign out on the server.');
  });
}

/**
 * Whether the server could not check the session at all: its store is out of reach (503), which
 * says nothing about the sign-in.
 */
export function sessionUnchecked(failure: unknown): boolean {
  return failure instanceof ApiError && failure.kind === 'refused' && failure.status === 503;
}

/** Who the server takes this browser for; null when the server has no session endpoint. */
export async function fetchSession(): Promise<SessionState | null> {
  const init: RequestInit = { headers: { ...acceptJson, ...authHeaders() }, credentials: 'include' };
  return send(endpoints.session, init, async (response) => {
    if (response.status === 404) return null;
    if (!response.ok) throw await refusal(response, () => 'Unable to check your session.');
    const state = asRecord(await response.json());
    if (state.canEdit === undefined && state.CanEdit !== undefined) state.canEdit = state.CanEdit;
    return state;
  });
}

/**
 * A request below "/api/content", whose reply `read` takes once it is known to be accepted; the
 * reply's body text is the message of a refusal.
 */
async function contentExchange<T>(
  suffix: string,
  options: ContentRequestOptions,
  read: (response: Response) => Promise<T>,
): Promise<T> {
  const method = options.method ?? 'GET';
  const headers: Record<string, string> = { ...acceptJson, ...authHeaders() };
  // Every write says it is JSON, a deletion without a body too: the server refuses a write
  // identified by the sign-on cookie otherwise, since a form on another site cannot say so.
  if (method !== 'GET') headers['Content-Type'] = 'application/json';
  Object.assign(headers, options.headers);
  const init: RequestInit = { method, headers, credentials: 'include', body: options.body };
  return send(endpoints.content + suffix, init, async (response) => {
    if (response.status === 401) throw await refusal(response, () => 'Your SSO session is required to edit content.');
    // Any other refusal: its body text as received is the message.
    if (!response.ok) throw await refusal(response, (body) => body || 'Unable to load content.');
    return read(response);
  });
}

/** A request below "/api/content" answered with JSON. */
export async function contentRequest(suffix: string, options: ContentRequestOptions = {}): Promise<unknown> {
  return contentExchange(suffix, options, (response) => response.json());
}

/** A request answered with one article, which keeps the reply's entity tag. */
async function articleRequest(suffix: string, options: ContentRequestOptions = {}): Promise<ContentItem> {
  return contentExchange(suffix, options, async (response) => {
    const item = toContentItem(await response.json());
    const etag = response.headers.get('ETag');
    return etag ? { ...item, etag } : item;
  });
}

/** The condition that the article is still the version the editor opened, when its tag is known. */
function unchangedSince(etag: string | undefined): Record<string, string> {
  return etag ? { 'If-Match': etag } : {};
}

/** One page of the list from `cursor` on; the server's page size applies. A search of blanks searches nothing. */
export async function fetchContentPage(
  cursor: string | undefined,
  category: string,
  status: string,
  badges: readonly string[],
  search = '',
): Promise<ContentPage> {
  const params = new URLSearchParams();
  if (search.trim()) params.append('q', search);
  if (cursor !== undefined) params.append('offset', cursor);
  if (category) params.append('category', category);
  if (status) params.append('status', status);
  for (const badge of badges) params.append('badge', badge);
  const query = params.toString();
  return toContentPage(await contentRequest(query ? `?${query}` : ''), cursor);
}

export async function fetchCategories(): Promise<CategoryEntry[]> {
  return itemsOf(await contentRequest('/categories'), toCategoryEntry);
}

export async function fetchBadges(): Promise<BadgeEntry[]> {
  return itemsOf(await contentRequest('/badges'), toBadgeEntry);
}

/** The article with its body rendered for reading. */
export async function fetchContentItem(id: string): Promise<ContentItem> {
  return articleRequest(`/${encodeURIComponent(id)}?body=html`);
}

/** The HTML the server renders `body` to, exactly as readers will get it; needs a signed-in author. */
export async function fetchPreview(body: string): Promise<string> {
  const init: RequestInit = {
    method: 'POST',
    headers: { ...acceptJson, ...authHeaders(), 'Content-Type': 'application/json' },
    credentials: 'include',
    body: JSON.stringify({ body }),
  };
  return send(previewPath, init, async (response) => {
    if (!response.ok) throw await refusal(response, (text) => text || 'Unable to show a preview.');
    return String(asRecord(await response.json()).html ?? '');
  });
}

export interface UploadedImage {
  url: string;
  width: number;
  height: number;
}

/** Uploads an image for articles as the request's body; needs a signed-in author. */
export async function uploadImage(file: Blob): Promise<UploadedImage> {
  const init: RequestInit = {
    method: 'POST',
    headers: { ...acceptJson, ...authHeaders(), 'Content-Type': file.type },
    credentials: 'include',
    body: file,
  };
  return send(mediaPath, init, async (response) => {
    if (!response.ok) throw await refusal(response, (text) => text || 'Unable to upload the image.');
    const answer = asRecord(await response.json());
    return { url: String(answer.url ?? ''), width: Number(answer.width ?? 0), height: Number(answer.height ?? 0) };
  });
}

/**
 * Saves `body` over the article. With `etag` the server refuses (412) when the article changed
 * since that version; without, the save goes over whatever is there.
 */
export async function saveContentItem(id: string, body: ContentDraft, etag?: string): Promise<ContentItem> {
  return articleRequest(`/${encodeURIComponent(id)}`, {
    method: 'PUT',
    headers: unchangedSince(etag),
    body: JSON.stringify(body),
  });
}

/** Writes a new article; the server makes its slug from the title. */
export async function createContentItem(draft: ContentDraft): Promise<ContentItem> {
  return articleRequest('', { method: 'POST', body: JSON.stringify(draft) });
}

/** Retires the article, refused (412) when it changed since the version `etag` names. */
export async function deleteContentItem(id: string, etag?: string): Promise<void> {
  await contentExchange(`/${encodeURIComponent(id)}`, { method: 'DELETE', headers: unchangedSince(etag) }, async () => undefined);
}

/** Brings the article deleted under `id` back from its history, with its last text. */
export async function restoreContentItem(id: string): Promise<ContentItem> {
  return articleRequest(`/${encodeURIComponent(id)}/revisions`, { method: 'POST' });
}

/** Takes the article under `id`, live or deleted, and its whole history out of the store for good. */
export async function purgeContentItem(id: string): Promise<void> {
  await contentExchange(`/${encodeURIComponent(id)}/revisions`, { method: 'DELETE' }, async () => undefined);
}

/** Whether a restoration was refused because another article holds the address now. */
export function addressTaken(failure: unknown): boolean {
  return failure instanceof ApiError && failure.kind === 'refused' && failure.status === 409;
}

/** Whether a save or delete was refused because the article changed since it was opened. */
export function changedMeanwhile(failure: unknown): boolean {
  return failure instanceof ApiError && failure.kind === 'refused' && failure.status === 412;
}

/** One page of the article's history from `cursor` on, newest first. */
export async function fetchRevisionPage(id: string, cursor: string | undefined): Promise<RevisionPage> {
  const query = cursor === undefined ? '' : `?${new URLSearchParams({ offset: cursor }).toString()}`;
  return toRevisionPage(await contentRequest(`/${encodeURIComponent(id)}/revisions${query}`), cursor);
}

export async function fetchRevision(id: string, revision: string): Promise<Revision> {
  return toRevision(await contentRequest(`/${encodeURIComponent(id)}/revisions/${encodeURIComponent(revision)}`));
}

/** The sign-in address that brings the browser back to the current page through "rd". */
export function signInAddress(url: string): string {
  const back = apiUrl(window.location.pathname + window.location.search);
  return `${url}${url.includes('?') ? '&' : '?'}rd=${encodeURIComponent(back)}`;
}

export function redirectToSignIn(url: string = endpoints.signIn): void {
  if (!url) return;
  window.location.assign(signInAddress(url));
}
