import { beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeApi, json, text } from '../testing/fakeApi';
import {
  apiUrl,
  contentRequest,
  createContentItem,
  deleteContentItem,
  fetchBadges,
  fetchCategories,
  fetchContentItem,
  fetchContentPage,
  fetchDemoUsers,
  fetchPreview,
  fetchSession,
  postLogout,
  postSudo,
  saveContentItem,
  sessionUnchecked,
  signInAddress,
} from './api';

const draft = { title: 'T', summary: 'S', body: 'B', status: 'review', badges: ['go'] };

describe('apiUrl', () => {
  it.each([
    ['', '/api/content', '/api/content'],
    ['', 'api/content', '/api/content'],
    ['', 'HTTPS://sso.test/x', 'HTTPS://sso.test/x'],
    ['https://api.test/', '/api/content', 'https://api.test/api/content'],
    ['https://api.test', 'api/content', 'https://api.test/api/content'],
    ['https://api.test/', 'Http://other.test/y', 'Http://other.test/y'],
    ['/prefix', 'ftp://x', '/prefix/ftp://x'],
  ])('base %j, path %j', (base, path, expected) => {
    vi.stubEnv('VITE_API_BASE', base);
    expect(apiUrl(path)).toBe(expected);
  });
});

describe('requests', () => {
  beforeEach(() => sessionStorage.setItem('vemra-demo-token', 'tok'));

  const operations: Array<[string, () => Promise<unknown>, string, string, RequestCredentials | undefined, Record<string, string>, string | undefined]> = [
    ['fetchDemoUsers', () => fetchDemoUsers(), 'GET', '/api/auth/users', undefined, { Accept: 'application/json' }, undefined],
    ['postSudo', () => postSudo('zadu', ' pw '), 'POST', '/api/auth/sudo', undefined,
      { Accept: 'application/json', 'Content-Type': 'application/json' }, '{"username":"zadu","password":" pw "}'],
    ['fetchSession', () => fetchSession(), 'GET', '/api/auth/session', 'include',
      { Accept: 'application/json', Authorization: 'Bearer tok' }, undefined],
    ['fetchContentPage', () => fetchContentPage(undefined, '', '', []), 'GET', '/api/content', 'include',
      { Accept: 'application/json', Authorization: 'Bearer tok' }, undefined],
    ['fetchCategories', () => fetchCategories(), 'GET', '/api/content/categories', 'include',
      { Accept: 'application/json', Authorization: 'Bearer tok' }, undefined],
    ['fetchBadges', () => fetchBadges(), 'GET', '/api/content/badges', 'include',
      { Accept: 'application/json', Authorization: 'Bearer tok' }, undefined],
    ['fetchContentItem', () => fetchContentItem('a b/ü?'), 'GET', '/api/content/a%20b%2F%C3%BC%3F?body=html', 'include',
      { Accept: 'application/json', Authorization: 'Bearer tok' }, undefined],
    ['fetchPreview', () => fetchPreview('# x'), 'POST', '/api/preview', 'include',
      { Accept: 'application/json', Authorization: 'Bearer tok', 'Content-Type': 'application/json' }, '{"body":"# x"}'],
    ['saveContentItem', () => saveContentItem('go-notes', draft), 'PUT', '/api/content/go-notes', 'include',
      { Accept: 'application/json', Authorization: 'Bearer tok', 'Content-Type': 'application/json' },
      '{"title":"T","summary":"S","body":"B","status":"review","badges":["go"]}'],
    ['saveContentItem with a tag', () => saveContentItem('go-notes', draft, '"v1"'), 'PUT', '/api/content/go-notes', 'include',
      { Accept: 'application/json', Authorization: 'Bearer tok', 'Content-Type': 'application/json', 'If-Match': '"v1"' },
      '{"title":"T","summary":"S","body":"B","status":"review","badges":["go"]}'],
    ['createContentItem', () => createContentItem(draft), 'POST', '/api/content', 'include',
      { Accept: 'application/json', Authorization: 'Bearer tok', 'Content-Type': 'application/json' },
      '{"title":"T","summary":"S","body":"B","status":"review","badges":["go"]}'],
    ['deleteContentItem', () => deleteContentItem('go-notes', '"v1"'), 'DELETE', '/api/content/go-notes', 'include',
      { Accept: 'application/json', Authorization: 'Bearer tok', 'Content-Type': 'application/json', 'If-Match': '"v1"' }, undefined],
  ];

  it.each(operations)('%s', async (_name, call, method, url, credentials, headers, body) => {
    const api = fakeApi({ [`${method} ${url.split('?')[0]}`]: () => json({ items: [] }) });
    await call().catch(() => undefined);
    expect(api.calls).toHaveLength(1);
    const [input, init] = api.calls[0];
    expect(input).toBe(url);
    expect(init?.method ?? 'GET').toBe(method);
    expect(init?.credentials).toBe(credentials);
    expect(init?.headers).toEqual(headers);
    expect(init?.body).toBe(body);
  });

  it('an article keeps the entity tag of its reply', async () => {
    fakeApi({
      'GET /api/content/a': () => new Response('{"slug":"a"}', { headers: { ETag: '"abc"' } }),
      'GET /api/content/b': () => json({ slug: 'b' }),
    });
    expect((await fetchContentItem('a')).etag).toBe('"abc"');
    expect((await fetchContentItem('b')).etag).toBeUndefined();
  });

  it('sends no Authorization when no token is stored', async () => {
    sessionStorage.removeItem('vemra-demo-token');
    const api = fakeApi({ 'GET /api/auth/session': () => json({}), 'GET /api/content': () => json({}) });
    await fetchSession();
    await fetchContentPage(undefined, '', '', []);
    for (const request of api.requests) expect(request.headers.has('Authorization')).toBe(false);
  });

  it('lets content options set the method and add headers', async () => {
    const api = fakeApi({ 'DELETE /api/content/x': () => json({}) });
    await contentRequest('/x', { method: 'DELETE', headers: { 'X-Trace': '1' } });
    expect(api.calls[0][1]).toMatchObject({
      method: 'DELETE',
      headers: { Accept: 'application/json', Authorization: 'Bearer tok', 'X-Trace': '1' },
    });
  });
});

describe('fetchContentPage', () => {
  it.each([
    [[undefined, '', '', []], '/api/content'],
    [['20', 'linux', 'published', ['linux', 'shell']], '/api/content?offset=20&category=linux&status=published&badge=linux&badge=shell'],
    [[undefined, 'C++ & more', '', ["it's ~ok!"]], '/api/content?category=C%2B%2B+%26+more&badge=it%27s+%7Eok%21'],
    [[undefined, '', 'draft', ['a*b-c.d_e']], '/api/content?status=draft&badge=a*b-c.d_e'],
  ] as const)('query for %j', async (args, url) => {
    const api = fakeApi({ 'GET /api/content': () => json({ items: [] }) });
    await fetchContentPage(args[0], args[1], args[2], args[3]);
    expect(api.calls[0][0]).toBe(url);
  });

  const articles = (count: number) => Array.from({ length: count }, (_, index) => ({ slug: `a-${index}` }));

  it.each([
    ['a full page from offset 40', { items: articles(20), limit: 20, offset: 40 }, undefined, '60'],
    ['a short page', { items: articles(19), limit: 20, offset: 0 }, undefined, undefined],
    ['an empty page', { items: [], limit: 20, offset: 60 }, '60', undefined],
    ['a bare array', articles(20), undefined, undefined],
    ['"content" and the cursor as offset', { content: articles(20) }, '20', '40'],
    ['"data" with its own page size', { data: articles(5), limit: 5 }, undefined, '5'],
  ])('next cursor after %s', async (_name, reply, cursor, expected) => {
    fakeApi({ 'GET /api/content': () => json(reply) });
    const page = await fetchContentPage(cursor, '', '', []);
    expect(page.nextCursor).toBe(expected);
    expect(page.items.every((item) => item.id.startsWith('a-'))).toBe(true);
  });

  it('keeps every member of the reply beside the normalised items', async () => {
    fakeApi({ 'GET /api/content': () => json({ items: [{ Slug: 'x', Title: 'X' }], limit: 20, offset: 0, cursor: 'c' }) });
    const page = await fetchContentPage(undefined, '', '', []);
    expect(page).toMatchObject({ limit: 20, offset: 0, cursor: 'c', items: [{ id: 'x', title: 'X', badges: [] }] });
  });
});

describe('results and failures', () => {
  it('demo users: the items, or an empty list on any refusal', async () => {
    fakeApi({ 'GET /api/auth/users': () => json({ items: [{ username: 'zadu', name: 'Zadu' }] }) });
    expect(await fetchDemoUsers()).toEqual([{ username: 'zadu', name: 'Zadu' }]);
    fakeApi({ 'GET /api/auth/users': () => json({}) });
    expect(await fetchDemoUsers()).toEqual([]);
    fakeApi({});
    expect(await fetchDemoUsers()).toEqual([]);
  });

  it('sudo: the reply, or a fixed message whatever the refusal says', async () => {
    fakeApi({ 'POST /api/auth/sudo': () => json({ token: 't', user: { username: 'tux', name: 'Tux' } }) });
    expect(await postSudo('tux', 'pw')).toEqual({ token: 't', user: { username: 'tux', name: 'Tux' } });
    fakeApi({ 'POST /api/auth/sudo': () => json({ error: 'invalid demo credentials' }, 401) });
    await expect(postSudo('', '')).rejects.toMatchObject({ message: 'sudo: authentication failed', status: 401 });
  });

  it('logout: the token as the bearer, a refusal as an error', async () => {
    const api = fakeApi({ 'POST /api/auth/logout': () => new Response(null, { status: 204 }) });
    await postLogout('d'.repeat(48));
    expect(api.to('/api/auth/logout')[0].headers.get('Authorization')).toBe(`Bearer ${'d'.repeat(48)}`);
    fakeApi({ 'POST /api/auth/logout': () => json({ error: 'store unavailable' }, 503) });
    const refused = postLogout('d'.repeat(48));
    await expect(refused).rejects.toMatchObject({ kind: 'refused', status: 503 });
    expect(sessionUnchecked(await refused.catch((failure: unknown) => failure))).toBe(true);
  });

  it.each([
    ['404 means no session endpoint', text('404 page not found\n', 404), null],
    ['canEdit is filled from CanEdit', json({ authenticated: true, CanEdit: true, username: 'tux' }),
      { authenticated: true, canEdit: true, CanEdit: true, username: 'tux' }],
    ['canEdit wins over CanEdit', json({ canEdit: false, CanEdit: true }), { canEdit: false, CanEdit: true }],
  ])('session: %s', async (_name, reply, expected) => {
    fakeApi({ 'GET /api/auth/session': () => reply });
    expect(await fetchSession()).toEqual(expected);
  });

  it('session: any other refusal is an error', async () => {
    fakeApi({ 'GET /api/auth/session': () => json({ error: 'boom' }, 500) });
    await expect(fetchSession()).rejects.toMatchObject({ message: 'Unable to check your session.', status: 500 });
  });

  it.each([
    ['401 whatever the body', json({ error: 'authentication required' }, 401), 'Your SSO session is required to edit content.', false],
    ['400 with the body text as received', text('{"error":"invalid content"}\n', 400), '{"error":"invalid content"}\n', false],
    ['404 with the body text', text('{"error":"content not found"}\n', 404), '{"error":"content not found"}\n', false],
    ['500 without a body', text('', 500), 'Unable to load content.', false],
    ['502 from a proxy, told apart as HTML', new Response('<html><h1>Bad Gateway</h1></html>', {
      status: 502, headers: { 'Content-Type': 'text/html' } }), '<html><h1>Bad Gateway</h1></html>', true],
  ])('content: %s', async (_name, reply, message, html) => {
    fakeApi({ 'PUT /api/content/x': () => reply });
    await expect(saveContentItem('x', draft)).rejects.toMatchObject({
      kind: 'refused', message, status: reply.status, html,
    });
  });

  it('content: the browser\'s message when there is no reply or no JSON', async () => {
    vi.stubGlobal('fetch', vi.fn(async () => Promise.reject(new TypeError('Failed to fetch'))));
    await expect(fetchContentItem('x')).rejects.toMatchObject({ kind: 'unreachable', message: 'Failed to fetch' });
    fakeApi({ 'GET /api/content/x': () => text('<html>', 200) });
    await expect(fetchContentItem('x')).rejects.toMatchObject({ kind: 'unreadable', status: undefined });
  });

  it('gives up on a request that has not answered after 15 seconds', async () => {
    vi.useFakeTimers();
    try {
      let aborted = false;
      vi.stubGlobal('fetch', vi.fn((_input: string, init: RequestInit) => new Promise((_resolve, reject) => {
        init.signal?.addEventListener('abort', () => {
          aborted = true;
          reject(new DOMException('The operation was aborted.', 'AbortError'));
        });
      })));
      const outcome = fetchContentPage(undefined, '', '', []).catch((failure: unknown) => failure);
      await vi.advanceTimersByTimeAsync(14_999);
      expect(aborted).toBe(false);
      await vi.advanceTimersByTimeAsync(1);
      expect(await outcome).toMatchObject({ kind: 'timeout' });
    } finally {
      vi.useRealTimers();
    }
  });

  it('option lists read their items, empty when missing', async () => {
    fakeApi({
      'GET /api/content/categories': () => json({ items: [{ id: 1, slug: 'linux', name: 'Linux' }] }),
      'GET /api/content/badges': () => json({}),
    });
    expect(await fetchCategories()).toEqual([{ slug: 'linux', name: 'Linux' }]);
    expect(await fetchBadges()).toEqual([]);
  });
});

describe('signInAddress', () => {
  it.each([
    ['https://sso.test/login', '/content/some-slug', 'https://sso.test/login?rd=%2Fcontent%2Fsome-slug'],
    ['https://sso.test/login?app=1', '/content/some-slug', 'https://sso.test/login?app=1&rd=%2Fcontent%2Fsome-slug'],
    ['/sso', '/content?status=draft', '/sso?rd=%2Fcontent%3Fstatus%3Ddraft'],
  ])('%s from %s', (url, page, expected) => {
    window.history.pushState({}, '', page);
    expect(signInAddress(url)).toBe(expected);
  });
});
