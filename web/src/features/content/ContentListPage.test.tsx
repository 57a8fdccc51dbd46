import { render, screen, waitFor, within } from '@testing-library/react';
import { AsReader } from '../../testing/reader';
import userEvent from '@testing-library/user-event';
import { MemoryRouter } from 'react-router';
import { beforeEach, describe, expect, it } from 'vitest';
import { deferred, fakeApi, type Deferred, json, text, type FakeApi, type Handler } from '../../testing/fakeApi';
import { installFakeObserver, intersect } from '../../testing/fakeObserver';
import { ContentListPage } from './ContentListPage';

const articles = (prefix: string, count: number) =>
  Array.from({ length: count }, (_, index) => ({ slug: `${prefix}-${index}`, title: `${prefix} ${index}`, status: 'published' }));

interface Pending {
  query: URLSearchParams;
  reply: Deferred;
}

let pages: Pending[];
let api: FakeApi;

function renderList(overrides: Record<string, Handler> = {}) {
  api = fakeApi({
    'GET /api/content': (request) => {
      const reply = deferred();
      pages.push({ query: new URL(request.url).searchParams, reply });
      return reply.promise;
    },
    'GET /api/content/categories': () => json({ items: [{ id: 1, slug: 'linux', name: 'Linux' }, { id: 2, slug: 'go', name: 'Go' }] }),
    'GET /api/content/badges': () => json({ items: [{ id: 1, name: 'linux' }, { id: 2, name: 'go' }, { id: 3, name: 'shell' }] }),
    ...overrides,
  });
  render(
    <MemoryRouter>
      <AsReader>
        <ContentListPage />
      </AsReader>
    </MemoryRouter>,
  );
  return userEvent.setup();
}

const statusLine = () => document.querySelector('.list-status') as HTMLElement;
const titles = () => screen.queryAllByRole('heading', { level: 2 }).map((heading) => heading.textContent);
const badgeField = () => screen.getByPlaceholderText('Type a badge and press Enter');

async function answer(index: number, reply: unknown, status = 200) {
  await waitFor(() => expect(pages.length).toBeGreaterThan(index));
  pages[index].reply.resolve(status === 200 ? json(reply) : text(String(reply), status));
}

beforeEach(() => {
  pages = [];
  installFakeObserver();
});

describe('list page loading', () => {
  it('pages through the list with one request at a time until a page comes back empty', async () => {
    renderList();
    expect(statusLine()).toHaveTextContent('Loading content…');
    await answer(0, { items: articles('a', 20), limit: 20, offset: 0 });
    expect(await screen.findByText('Loading more…')).toBeInTheDocument();
    expect(titles()).toHaveLength(20);
    expect(pages[0].query.toString()).toBe('');

    intersect();
    await waitFor(() => expect(pages).toHaveLength(2));
    expect(pages[1].query.toString()).toBe('offset=20');
    expect(statusLine()).toHaveTextContent('Loading content…');
    intersect();
    intersect();
    await answer(1, { items: [], limit: 20, offset: 20 });
    expect(await screen.findByText('You’ve reached the end.')).toBeInTheDocument();
    expect(titles()).toHaveLength(20);

    intersect();
    await new Promise((done) => setTimeout(done, 0));
    expect(pages).toHaveLength(2);
  });

  it('watches the status line with a 240px margin and renews the watch when the cursor moves', async () => {
    const observers = installFakeObserver();
    renderList();
    await waitFor(() => expect(observers.live).toHaveLength(1));
    expect(observers.live[0].options).toEqual({ rootMargin: '240px' });
    expect(observers.live[0].targets).toEqual([statusLine()]);
    const before = observers.created;
    await answer(0, { items: articles('a', 20), limit: 20, offset: 0 });
    await waitFor(() => expect(observers.created).toBe(before + 1));
    expect(observers.live).toHaveLength(1);
  });

  it.each([
    ['an empty first page shows the empty card', { items: [], limit: 20, offset: 0 }, 200, 'No content yet'],
    ['a failed first page shows only the error', 'the store is down', 500, null],
  ])('%s', async (_name, reply, status, emptyCard) => {
    renderList();
    await answer(0, reply, status);
    await waitFor(() => expect(statusLine()).not.toHaveTextContent('Loading content…'));
    expect(statusLine().textContent).toBe('');
    if (emptyCard) {
      expect(screen.getByRole('heading', { name: emptyCard })).toBeInTheDocument();
      expect(screen.getByText('There is nothing published here yet.')).toHaveClass('muted');
      expect(screen.queryByRole('alert')).not.toBeInTheDocument();
    } else {
      expect(screen.getByRole('alert')).toHaveTextContent('The server refused the request (status 500).');
      expect(screen.getByRole('alert').querySelector('pre')).toHaveTextContent('the store is down');
      expect(screen.queryByText('No content yet')).not.toBeInTheDocument();
    }
  });

  it('shows a failed next page at the end of the list, and loads it on "Try again" or when in reach again', async () => {
    const user = renderList();
    await answer(0, { items: articles('a', 20), limit: 20, offset: 0 });
    await screen.findByText('Loading more…');
    intersect();
    await answer(1, '', 500);
    const alert = await screen.findByRole('alert');
    expect(alert).toHaveTextContent('Unable to load content.');
    // After the cards, right above the status line, which no longer promises more.
    expect(alert.previousElementSibling).toHaveClass('content-grid');
    expect(statusLine().textContent).toBe('');
    expect(titles()).toHaveLength(20);

    await user.click(within(alert).getByRole('button', { name: 'Try again' }));
    await answer(2, { items: articles('b', 20), limit: 20, offset: 20 });
    expect(pages[2].query.toString()).toBe('offset=20');
    await screen.findByText('Loading more…');
    expect(titles()).toHaveLength(40);
    expect(screen.queryByRole('alert')).not.toBeInTheDocument();

    intersect();
    await answer(3, '', 503);
    await screen.findByRole('alert');
    intersect();
    await answer(4, { items: articles('c', 3), limit: 20, offset: 40 });
    expect(pages[4].query.toString()).toBe('offset=40');
    await screen.findByText('You’ve reached the end.');
    expect(titles()).toHaveLength(43);
    expect(screen.queryByRole('alert')).not.toBeInTheDocument();
  });

  const lateReply = (late: Pending) => late.reply.resolve(json({ items: articles('old', 20), limit: 20, offset: 20 }));
  const lateFailure = (late: Pending) => late.reply.resolve(text('old failure', 500));
  it.each([
    ['a late reply', 'before', lateReply],
    ['a late reply', 'after', lateReply],
    ['a late failure', 'before', lateFailure],
    ['a late failure', 'after', lateFailure],
  ] as const)('drops %s that arrives %s the new first page', async (_name, when, settleLate) => {
    const user = renderList();
    await answer(0, { items: articles('a', 20), limit: 20, offset: 0 });
    await screen.findByText('Loading more…');
    intersect();
    await waitFor(() => expect(pages).toHaveLength(2));

    await user.selectOptions(screen.getByLabelText('Status'), 'draft');
    expect(titles()).toEqual([]);
    await waitFor(() => expect(pages).toHaveLength(3));
    expect(pages[2].query.toString()).toBe('status=draft');

    if (when === 'before') {
      settleLate(pages[1]);
      await new Promise((done) => setTimeout(done, 0));
      expect(titles()).toEqual([]);
      expect(statusLine()).toHaveTextContent('Loading content…');
    }
    await answer(2, { items: articles('new', 2), limit: 20, offset: 0 });
    await screen.findByText('You’ve reached the end.');
    if (when === 'after') settleLate(pages[1]);
    await new Promise((done) => setTimeout(done, 0));
    expect(titles()).toEqual(['new 0', 'new 1']);
    expect(statusLine()).toHaveTextContent('You’ve reached the end.');
    expect(screen.queryByRole('alert')).not.toBeInTheDocument();
  });
});

describe('filter bar', () => {
  it('offers the statuses and the categories in order, and filters by them', async () => {
    const user = renderList();
    const options = (label: string) =>
      within(screen.getByLabelText(label)).getAllByRole('option').map((option) => [(option as HTMLOptionElement).value, option.textContent]);
    expect(options('Status')).toEqual([
      ['', 'All statuses'],
      ['published', 'Published'],
      ['draft', 'Draft'],
      ['review', 'Review'],
      ['archived', 'Archived'],
    ]);
    await waitFor(() => expect(options('Category')).toEqual([['', 'All categories'], ['linux', 'Linux'], ['go', 'Go']]));
    await user.selectOptions(screen.getByLabelText('Category'), 'go');
    await waitFor(() => expect(pages.at(-1)?.query.toString()).toBe('category=go'));
  });

  it('leaves both option lists empty when either fails', async () => {
    renderList({ 'GET /api/content/badges': () => text('', 500) });
    await waitFor(() => expect(api.to('/api/content/badges')).toHaveLength(1));
    await new Promise((done) => setTimeout(done, 0));
    expect(within(screen.getByLabelText('Category')).getAllByRole('option')).toHaveLength(1);
    expect(document.querySelectorAll('#badge-options option')).toHaveLength(0);
  });

  it('adds a badge per Enter, once, trimmed and lower case, and reloads on removal', async () => {
    const user = renderList();
    await answer(0, { items: [], limit: 20, offset: 0 });
    await waitFor(() => expect(document.querySelectorAll('#badge-options option')).toHaveLength(3));

    await user.type(badgeField(), '  Linux  {Enter}');
    expect(screen.getByRole('button', { name: 'Remove linux' }).parentElement).toHaveClass('filter-pill');
    expect(badgeField()).toHaveValue('');
    await waitFor(() => expect(pages).toHaveLength(2));
    expect(pages[1].query.toString()).toBe('badge=linux');
    const suggestions = Array.from(document.querySelectorAll<HTMLOptionElement>('#badge-options option'));
    expect(suggestions.map((option) => [option.value, option.textContent])).toEqual([['go', 'go'], ['shell', 'shell']]);

    await user.type(badgeField(), 'LINUX{Enter}');
    await user.type(badgeField(), '   {Enter}');
    expect(badgeField()).toHaveValue('');
    expect(screen.getAllByRole('button', { name: /^Remove / })).toHaveLength(1);

    await user.type(badgeField(), 'Shell{Enter}');
    await waitFor(() => expect(pages).toHaveLength(3));
    expect(pages[2].query.toString()).toBe('badge=linux&badge=shell');

    // The label names the field, not the first pill's remove button.
    await user.click(screen.getByText('Badges'));
    expect(badgeField()).toHaveFocus();
    expect(screen.getAllByRole('button', { name: /^Remove / })).toHaveLength(2);

    await user.click(screen.getByRole('button', { name: 'Remove linux' }));
    await waitFor(() => expect(pages).toHaveLength(4));
    expect(pages[3].query.toString()).toBe('badge=shell');
  });
});
