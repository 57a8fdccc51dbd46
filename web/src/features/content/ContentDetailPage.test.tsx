import { cleanup, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { Link, Route, Routes } from 'react-router';
import { useState, type ReactNode } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { AuthContext, type AuthState } from '../../lib/auth';
import { deferred, fakeApi, type Deferred, json, text, type Handler } from '../../testing/fakeApi';
import { siteTitle } from '../../lib/useDocumentTitle';
import { renderInRouter } from '../../testing/router';
import { ContentDetailPage } from './ContentDetailPage';

const article = (slug: string, extra: Record<string, unknown> = {}) => ({
  id: 1,
  slug,
  title: `Title ${slug}`,
  summary: `Summary ${slug}`,
  body: 'First paragraph.\n\nSecond <b>paragraph</b>.',
  status: 'published',
  badges: ['linux'],
  author: 'zadu',
  ...extra,
});

interface Identity {
  canEdit: boolean;
  username?: string;
  role?: 'editor' | 'author';
}

const asZadu: Identity = { canEdit: true, username: 'zadu' };
const badgeOptions = () => json({ items: [{ id: 1, name: 'linux' }, { id: 2, name: 'kernel' }, { id: 3, name: 'go' }] });

const noop = async () => undefined;

/** A settled authentication state for the page, with a button that signs out. */
function Auth({ identity, children }: { identity: Identity; children: ReactNode }) {
  const [current, setCurrent] = useState(identity);
  const signOut = () => setCurrent({ canEdit: false });
  const state: AuthState = {
    loading: false,
    authenticated: current.canEdit,
    ...current,
    canSignIn: false,
    refresh: noop,
    signIn: () => undefined,
    sudo: noop,
    signOut,
  };
  return (
    <AuthContext value={state}>
      <button onClick={signOut}>sign out</button>
      {children}
    </AuthContext>
  );
}

function renderDetail(handlers: Record<string, Handler>, identity: Identity = asZadu) {
  const api = fakeApi({ 'GET /api/content/badges': badgeOptions, ...handlers });
  const router = renderInRouter(
    <Auth identity={identity}>
      <Link to="/content/b">to b</Link>
      <Routes>
        <Route path="/content/:id" element={<ContentDetailPage />} />
        <Route path="/content" element={<p>the list</p>} />
      </Routes>
    </Auth>,
    ['/content/a'],
  );
  return { api, router, user: userEvent.setup() };
}

const title = () => screen.getByRole('heading', { level: 1 });
const field = (label: string) => screen.getByLabelText(label) as HTMLInputElement;

describe('detail page reading view', () => {
  it('shows the article after the loading card', async () => {
    renderDetail({ 'GET /api/content/a': () => json(article('a', { publishedAt: '2024-05-01T10:00:00Z' })) });
    expect(screen.getByText('Loading content…').parentElement).toHaveClass('card');
    expect(await screen.findByRole('heading', { name: 'Title a' })).toBeInTheDocument();
    expect(screen.getByRole('link', { name: '← All content' })).toHaveAttribute('href', '/content');
    const heading = document.querySelector('.detail-heading') as HTMLElement;
    expect(Array.from(heading.children).map((child) => child.textContent)).toEqual([
      'published',
      'Title a',
      'Summary a',
      `by zadu · published ${new Date('2024-05-01T10:00:00Z').toLocaleDateString()}`,
      'linux',
      'EditDelete',
    ]);
    // Line breaks and markup reach the page as text.
    expect(document.querySelector('.body-copy')?.textContent).toBe('First paragraph.\n\nSecond <b>paragraph</b>.');
    expect(document.querySelector('.body-copy b')).toBeNull();
  });

  it('shows the article the server put into the page at once, rendered, and loads it afresh on a later visit', async () => {
    const data = document.createElement('script');
    data.type = 'application/json';
    data.id = 'article-data';
    data.setAttribute('data-etag', '"v1"');
    data.textContent = JSON.stringify(article('a', { bodyHtml: '<h2 id="why">Why</h2>' }));
    document.body.append(data);
    const { api } = renderDetail({ 'GET /api/content/a': () => json(article('a', { title: 'Fetched' })) });
    expect(screen.getByRole('heading', { level: 1, name: 'Title a' })).toBeInTheDocument();
    expect(screen.getByRole('heading', { level: 2, name: 'Why' })).toHaveAttribute('id', 'why');
    await waitFor(() => expect(api.to('/api/content/badges')).toHaveLength(1));
    expect(api.to('/api/content/a')).toHaveLength(0);

    cleanup();
    renderDetail({ 'GET /api/content/a': () => json(article('a', { title: 'Fetched' })) });
    expect(await screen.findByRole('heading', { level: 1, name: 'Fetched' })).toBeInTheDocument();
  });

  it("titles the document with the article's title once it is loaded, and with the site's when it cannot be", async () => {
    renderDetail({ 'GET /api/content/a': () => json(article('a')) });
    await screen.findByRole('heading', { name: 'Title a' });
    await waitFor(() => expect(document.title).toBe('Title a'));
    cleanup();
    renderDetail({ 'GET /api/content/a': () => text('{"error":"content not found"}\n', 404) });
    await screen.findByRole('heading', { name: 'Article not found' });
    await waitFor(() => expect(document.title).toBe(siteTitle));
  });

  it.each([
    ['a missing article is a page of its own, with the reply kept', {
      'GET /api/content/a': () => text('{"error":"content not found"}\n', 404),
    }, 'Article not found', 'This article does not exist. It may have been renamed or removed.', '{"error":"content not found"}'],
    ['a failed badge list fails the page', {
      'GET /api/content/a': () => json(article('a')),
      'GET /api/content/badges': () => text('', 500),
    }, 'This article could not be loaded', 'Unable to load content.', undefined],
  ])('%s', async (_name, handlers, heading, message, detail) => {
    renderDetail(handlers);
    const alert = await screen.findByRole('alert');
    expect(alert.querySelector('p')).toHaveTextContent(message);
    expect(alert.querySelector('pre')?.textContent).toBe(detail);
    expect(alert.parentElement).toHaveClass('card');
    expect(screen.getByRole('heading', { level: 1 })).toHaveTextContent(heading);
    expect(screen.getByRole('link', { name: 'Back to content' })).toHaveAttribute('href', '/content');
  });

  it('drops a load that a newer article superseded', async () => {
    const late = deferred();
    const { user } = renderDetail({
      'GET /api/content/a': () => late.promise,
      'GET /api/content/b': () => json(article('b')),
    });
    await user.click(screen.getByRole('link', { name: 'to b' }));
    expect(await screen.findByRole('heading', { name: 'Title b' })).toBeInTheDocument();
    late.resolve(json(article('a')));
    await new Promise((done) => setTimeout(done, 0));
    expect(title()).toHaveTextContent('Title b');
  });

  it.each([
    ['the author', asZadu, 'zadu', true],
    ['someone else', asZadu, 'tux', false],
    ['an article without author', asZadu, undefined, false],
    ['a user who may not edit', { canEdit: false, username: 'zadu' }, 'zadu', false],
    ['single sign-on on its own article', { canEdit: true, username: 'sso-owner' }, 'sso-owner', true],
    ['a name differing in case', { canEdit: true, username: 'Zadu' }, 'zadu', false],
    ['nobody', { canEdit: false, username: '' }, '', false],
    ['an editor on another\'s article', { canEdit: true, username: 'alice', role: 'editor' }, 'bob', true],
    ['an author on another\'s article', { canEdit: true, username: 'alice', role: 'author' }, 'bob', false],
    ['an editor who may not edit', { canEdit: false, username: 'alice', role: 'editor' }, 'bob', false],
  ] as const)('Edit button for %s', async (_name, identity, author, shown) => {
    renderDetail({ 'GET /api/content/a': () => json(article('a', { author })) }, identity);
    await screen.findByRole('heading', { name: 'Title a' });
    expect(screen.queryByRole('button', { name: 'Edit' }) !== null).toBe(shown);
  });
});

describe('editor', () => {
  it('keeps the draft across Cancel, sends it whole, and keeps it after a refused save', async () => {
    const saves: Array<{ body: unknown; reply: Deferred }> = [];
    const { user } = renderDetail({
      'GET /api/content/a': () => json(article('a', { status: 'review' })),
      'PUT /api/content/a': async (request) => {
        const reply = deferred();
        saves.push({ body: await request.json(), reply });
        return reply.promise;
      },
    });
    await user.click(await screen.findByRole('button', { name: 'Edit' }));
    expect(field('Title')).toHaveValue('Title a');
    expect(field('Summary')).toHaveAttribute('rows', '3');
    expect(field('Body')).toHaveAttribute('rows', '12');
    expect(within(field('Status')).getAllByRole('option').map((option) => [(option as HTMLOptionElement).value, option.textContent]))
      .toEqual([['draft', 'Draft'], ['published', 'Published'], ['archived', 'Archived']]);

    await user.clear(field('Title'));
    await user.type(field('Title'), 'Edited');
    const badgeField = screen.getByPlaceholderText('Type a badge and press Enter');
    await user.type(badgeField, ' Kernel {Enter}');
    await user.type(badgeField, 'kernel{Enter}');
    expect(badgeField).toHaveValue('');
    expect(screen.getAllByRole('button', { name: /^Remove / }).map((button) => button.getAttribute('aria-label')))
      .toEqual(['Remove linux', 'Remove kernel']);
    expect(Array.from(document.querySelectorAll<HTMLOptionElement>('#detail-badge-options option')).map((option) => [option.value, option.textContent]))
      .toEqual([['go', '']]);
    await user.type(badgeField, 'half typed');

    await user.click(screen.getByRole('button', { name: 'Cancel' }));
    expect(title()).toHaveTextContent('Title a');
    await user.click(screen.getByRole('button', { name: 'Edit' }));
    expect(field('Title')).toHaveValue('Edited');
    expect(screen.getByPlaceholderText('Type a badge and press Enter')).toHaveValue('half typed');
    expect(screen.getByRole('button', { name: 'Remove kernel' })).toBeInTheDocument();

    await user.click(screen.getByRole('button', { name: 'Save changes' }));
    expect(screen.getByRole('button', { name: 'Saving…' })).toBeDisabled();
    await waitFor(() => expect(saves).toHaveLength(1));
    expect(JSON.stringify(saves[0].body)).toBe(
      '{"title":"Edited","summary":"Summary a","body":"First paragraph.\\n\\nSecond <b>paragraph</b>.","status":"review","badges":["linux","kernel"]}',
    );
    saves[0].reply.resolve(text('{"error":"you can only edit your own content"}\n', 400));
    const refusal = await screen.findByRole('alert');
    expect(refusal.querySelector('p')).toHaveTextContent('The article was not saved: you can only edit your own articles.');
    expect(refusal.querySelector('pre')).toHaveTextContent('{"error":"you can only edit your own content"}');
    expect(field('Title')).toHaveValue('Edited');
    expect(screen.getByRole('button', { name: 'Save changes' })).toBeEnabled();

    await user.click(screen.getByRole('button', { name: 'Save changes' }));
    expect(screen.queryByRole('alert')).not.toBeInTheDocument();
    await waitFor(() => expect(saves).toHaveLength(2));
    saves[1].reply.resolve(json(article('a', { title: 'Saved', status: 'review', badges: ['kernel', 'linux'] })));
    expect(await screen.findByRole('heading', { name: 'Saved' })).toBeInTheDocument();
    expect(screen.queryByLabelText('Title')).not.toBeInTheDocument();
    await user.click(screen.getByRole('button', { name: 'Edit' }));
    expect(field('Title')).toHaveValue('Saved');
  });

  it.each([
    ['401', () => json({ error: 'authentication required' }, 401), 'Your SSO session is required to edit content.'],
    ['no reply', () => Promise.reject(new TypeError('Failed to fetch')),
      'The server could not be reached. Check your connection, then try again.'],
  ])('shows the message of a save with %s', async (_name, reply, message) => {
    const { user } = renderDetail({ 'GET /api/content/a': () => json(article('a')), 'PUT /api/content/a': reply });
    await user.click(await screen.findByRole('button', { name: 'Edit' }));
    await user.click(screen.getByRole('button', { name: 'Save changes' }));
    expect((await screen.findByRole('alert')).querySelector('p')).toHaveTextContent(message);
    expect(field('Title')).toBeInTheDocument();
  });

  it('signing out hides Edit at once but leaves an open editor open', async () => {
    const { user } = renderDetail({ 'GET /api/content/a': () => json(article('a')) });
    await user.click(await screen.findByRole('button', { name: 'Edit' }));
    await user.click(screen.getByRole('button', { name: 'sign out' }));
    expect(field('Title')).toBeInTheDocument();
    await user.click(screen.getByRole('button', { name: 'Cancel' }));
    expect(screen.queryByRole('button', { name: 'Edit' })).not.toBeInTheDocument();
  });

  it('drops a save that returns after the page moved to another article', async () => {
    const save = deferred();
    const { user } = renderDetail({
      'GET /api/content/a': () => json(article('a')),
      'GET /api/content/b': () => json(article('b')),
      'PUT /api/content/a': () => save.promise,
    });
    await user.click(await screen.findByRole('button', { name: 'Edit' }));
    await user.click(screen.getByRole('button', { name: 'Save changes' }));
    await user.click(screen.getByRole('link', { name: 'to b' }));
    await waitFor(() => expect(field('Title')).toHaveValue('Title b'));
    save.resolve(json(article('a', { title: 'Saved a' })));
    await new Promise((done) => setTimeout(done, 0));
    expect(field('Title')).toHaveValue('Title b');
  });
});

/** An article reply carrying the version's entity tag. */
const tagged = (body: unknown, etag: string) =>
  new Response(JSON.stringify(body), { headers: { 'Content-Type': 'application/json', ETag: etag } });

describe('versions, publication dates and deleting', () => {
  it('a save sends the tag it opened and keeps the publication date of an article that stays published', async () => {
    const published = article('a', { publishedAt: '2024-05-01T10:00:00+02:00' });
    const saves: Array<{ ifMatch: string | null; body: Record<string, unknown> }> = [];
    const { user } = renderDetail({
      'GET /api/content/a': () => tagged(published, '"v1"'),
      'PUT /api/content/a': async (request) => {
        const body = await request.json();
        saves.push({ ifMatch: request.headers.get('If-Match'), body });
        return tagged({ ...published, ...body }, `"v${saves.length + 1}"`);
      },
    });
    await user.click(await screen.findByRole('button', { name: 'Edit' }));
    await user.type(field('Body'), ' Typo fixed.');
    await user.click(screen.getByRole('button', { name: 'Save changes' }));
    await screen.findByRole('button', { name: 'Edit' });
    expect(saves[0].ifMatch).toBe('"v1"');
    expect(saves[0].body).toMatchObject({ status: 'published', publishedAt: '2024-05-01T10:00:00+02:00' });

    // The next save names the version the last one made; unpublishing sends no date.
    await user.click(screen.getByRole('button', { name: 'Edit' }));
    await user.selectOptions(field('Status'), 'draft');
    await user.click(screen.getByRole('button', { name: 'Save changes' }));
    await screen.findByRole('button', { name: 'Edit' });
    expect(saves[1].ifMatch).toBe('"v2"');
    expect(saves[1].body).not.toHaveProperty('publishedAt');
  });

  it.each([
    ['shows the current version', 'Show the current version', 'Changed elsewhere', 1],
    ['saves over it', 'Save mine over it', 'Mine', 2],
  ])('a save refused because the article changed meanwhile keeps the text and %s', async (_name, choice, shownTitle, puts) => {
    let version = 1;
    const { api, user } = renderDetail({
      'GET /api/content/a': () => tagged(article('a', version === 1 ? {} : { title: 'Changed elsewhere' }), `"v${version}"`),
      'PUT /api/content/a': async (request) => {
        if (request.headers.get('If-Match') === '"v1"') {
          version = 2;
          return json({ error: 'content changed' }, 412);
        }
        return tagged({ ...article('a'), ...(await request.json()) }, '"v3"');
      },
    });
    await user.click(await screen.findByRole('button', { name: 'Edit' }));
    await user.clear(field('Title'));
    await user.type(field('Title'), 'Mine');
    await user.click(screen.getByRole('button', { name: 'Save changes' }));
    const notice = await screen.findByRole('alert');
    expect(notice).toHaveTextContent('Someone changed this article while you were editing it.');
    expect(notice).toHaveFocus();
    expect(field('Title')).toHaveValue('Mine');

    await user.click(within(notice).getByRole('button', { name: choice }));
    expect(await screen.findByRole('heading', { name: shownTitle, level: 1 })).toBeInTheDocument();
    expect(screen.queryByRole('alert')).not.toBeInTheDocument();
    const saves = api.to('/api/content/a').filter((request) => request.method === 'PUT');
    expect(saves).toHaveLength(puts);
    if (puts === 2) expect(saves[1].headers.get('If-Match')).toBeNull();
  });

  it('Delete asks with the article\'s title, sends the tag it shows and returns to the list', async () => {
    const { api, router, user } = renderDetail({
      'GET /api/content/a': () => tagged(article('a'), '"v1"'),
      'DELETE /api/content/a': () => new Response(null, { status: 204 }),
    });
    const confirm = vi.spyOn(window, 'confirm').mockReturnValueOnce(false).mockReturnValueOnce(true);
    await user.click(await screen.findByRole('button', { name: 'Delete' }));
    expect(confirm).toHaveBeenLastCalledWith('Delete the article "Title a"? It disappears from the list.');
    expect(api.to('/api/content/a').filter((request) => request.method === 'DELETE')).toHaveLength(0);

    await user.click(screen.getByRole('button', { name: 'Delete' }));
    expect(await screen.findByText('the list')).toBeInTheDocument();
    expect(router.state.location.pathname).toBe('/content');
    const [removal] = api.to('/api/content/a').filter((request) => request.method === 'DELETE');
    expect(removal.headers.get('If-Match')).toBe('"v1"');
    confirm.mockRestore();
  });

  it('only the author sees Delete', async () => {
    renderDetail({ 'GET /api/content/a': () => json(article('a')) }, { canEdit: true, username: 'tux' });
    await screen.findByRole('heading', { name: 'Title a' });
    expect(screen.queryByRole('button', { name: 'Delete' })).not.toBeInTheDocument();
  });
});

describe('focus and leaving', () => {
  it('moves the focus to the title field on Edit, to Edit on Cancel and to the title after a save', async () => {
    const { user } = renderDetail({
      'GET /api/content/a': () => json(article('a')),
      'PUT /api/content/a': () => json(article('a', { title: 'Saved' })),
    });
    await user.click(await screen.findByRole('button', { name: 'Edit' }));
    expect(field('Title')).toHaveFocus();
    expect(screen.getByRole('heading', { level: 1, name: 'Edit article' })).toBeInTheDocument();
    await user.click(screen.getByRole('button', { name: 'Cancel' }));
    expect(screen.getByRole('button', { name: 'Edit' })).toHaveFocus();
    await user.click(screen.getByRole('button', { name: 'Edit' }));
    await user.click(screen.getByRole('button', { name: 'Save changes' }));
    expect(await screen.findByRole('heading', { level: 1, name: 'Saved' })).toHaveFocus();
  });

  it('removing a badge pill by keyboard hands the focus to the next pill, then to the field', async () => {
    const { user } = renderDetail({ 'GET /api/content/a': () => json(article('a', { badges: ['go', 'linux'] })) });
    await user.click(await screen.findByRole('button', { name: 'Edit' }));
    screen.getByRole('button', { name: 'Remove go' }).focus();
    await user.keyboard('{Enter}');
    expect(screen.getByRole('button', { name: 'Remove linux' })).toHaveFocus();
    await user.keyboard('{Enter}');
    expect(screen.getByPlaceholderText('Type a badge and press Enter')).toHaveFocus();
  });

  it.each([
    ['stays when the reader declines', false, '/content/a'],
    ['leaves when the reader agrees', true, '/content'],
  ])('asks before a link discards typed changes, and %s', async (_name, agree, where) => {
    const confirm = vi.spyOn(window, 'confirm').mockReturnValue(agree);
    const { router, user } = renderDetail({ 'GET /api/content/a': () => json(article('a')) });
    await user.click(await screen.findByRole('link', { name: '← All content' }));
    expect(router.state.location.pathname).toBe('/content');
    expect(confirm).not.toHaveBeenCalled();
    await router.navigate(-1);
    await user.click(await screen.findByRole('button', { name: 'Edit' }));
    await user.type(field('Title'), ' more');
    const unload = new Event('beforeunload', { cancelable: true });
    window.dispatchEvent(unload);
    expect(unload.defaultPrevented).toBe(true);
    await user.click(screen.getByRole('link', { name: '← All content' }));
    expect(confirm).toHaveBeenCalledExactlyOnceWith('You have unsaved changes. Leave this page and discard them?');
    await waitFor(() => expect(router.state.location.pathname).toBe(where));
  });
});
