// The API client: every request of the application goes through this module. Operations fail
// with an Error whose message a view shows unchanged; nothing is retried, cached or timed out.
import { apiBase, demoUsersPath, endpoints, sudoPath } from './config';
import {
  asRecord,
  itemsOf,
  toBadgeEntry,
  toCategoryEntry,
  toContentItem,
  toContentPage,
  type BadgeEntry,
  type CategoryEntry,
  type ContentDraft,
  type ContentItem,
  type ContentPage,
  type JsonRecord,
} from './content';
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
  const response = await fetch(apiUrl(demoUsersPath), { headers: acceptJson });
  if (!response.ok) return [];
  return itemsOf(await response.json(), (entry) => {
    const user = asRecord(entry);
    return { username: String(user.username ?? ''), name: String(user.name ?? '') };
  });
}

export async function postSudo(username: string, password: string): Promise<SudoResult> {
  const response = await fetch(apiUrl(sudoPath), {
    method: 'POST',
    headers: { ...acceptJson, 'Content-Type': 'application/json' },
    body: JSON.stringify({ username, password }),
  });
  if (!response.ok) throw new Error('sudo: authentication failed');
  return (await response.json()) as SudoResult;
}

/** Who the server takes this browser for; null when the server has no session endpoint. */
export async function fetchSession(): Promise<SessionState | null> {
  const response = await fetch(apiUrl(endpoints.session), {
    headers: { ...acceptJson, ...authHeaders() },
    credentials: 'include',
  });
  if (response.status === 404) return null;
  if (!response.ok) throw new Error('Unable to check your session.');
  const state = asRecord(await response.json());
  if (state.canEdit === undefined && state.CanEdit !== undefined) state.canEdit = state.CanEdit;
  return state;
}

/** A request below "/api/content"; the reply's body text is the message of a refusal. */
export async function contentRequest(
  suffix: string,
  options: ContentRequestOptions = {},
): Promise<unknown> {
  const headers: Record<string, string> = { ...acceptJson, ...authHeaders() };
  if (options.body !== undefined) headers['Content-Type'] = 'application/json';
  Object.assign(headers, options.headers);
  const response = await fetch(apiUrl(endpoints.content + suffix), {
    method: options.method ?? 'GET',
    headers,
    credentials: 'include',
    body: options.body,
  });
  if (response.status === 401) throw new Error('Your SSO session is required to edit content.');
  if (!response.ok) throw new Error((await response.text()) || 'Unable to load content.');
  return response.json();
}

/** One page of the list from `cursor` on; the server's page size applies. */
export async function fetchContentPage(
  cursor: string | undefined,
  category: string,
  status: string,
  badges: readonly string[],
): Promise<ContentPage> {
  const params = new URLSearchParams();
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

export async function fetchContentItem(id: string): Promise<ContentItem> {
  return toContentItem(await contentRequest(`/${encodeURIComponent(id)}`));
}

export async function saveContentItem(id: string, draft: ContentDraft): Promise<ContentItem> {
  const reply = await contentRequest(`/${encodeURIComponent(id)}`, {
    method: 'PUT',
    body: JSON.stringify(draft),
  });
  return toContentItem(reply);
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
