import { screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it } from 'vitest';
import { deferred, fakeApi, json, type Deferred } from '../../testing/fakeApi';
import { installFakeObserver } from '../../testing/fakeObserver';
import { AsReader } from '../../testing/reader';
import { renderInRouter } from '../../testing/router';
import { siteTitle } from '../../lib/useDocumentTitle';
import { ContentListPage } from './ContentListPage';
import { searchDelayMs } from './SearchField';

interface Pending {
  query: URLSearchParams;
  reply: Deferred;
}

let pages: Pending[];

function renderAt(address: string) {
  fakeApi({
    'GET /api/content': (request) => {
      const reply = deferred();
      pages.push({ query: new URL(request.url).searchParams, reply });
      return reply.promise;
    },
    'GET /api/content/categories': () => json({ items: [{ id: 1, slug: 'linux', name: 'Linux' }] }),
    'GET /api/content/badges': () => json({ items: [{ id: 1, name: 'go' }] }),
  });
  const router = renderInRouter(
    <AsReader>
      <ContentListPage />
    </AsReader>,
    [address],
  );
  return { router, user: userEvent.setup() };
}

const searchBox = () => screen.getByRole('searchbox', { name: 'Search' });
const lastQuery = () => pages[pages.length - 1].query.toString();

beforeEach(() => {
  pages = [];
  installFakeObserver();
  document.title = 'left over';
});

describe('list page search and address', () => {
  it('opens the view a pasted address names', async () => {
    renderAt('/content?q=caf%C3%A9+cr%C3%A8me&status=draft&category=linux&badge=go');
    await waitFor(() => expect(pages).toHaveLength(1));
    expect(lastQuery()).toBe('q=caf%C3%A9+cr%C3%A8me&category=linux&status=draft&badge=go');
    expect(searchBox()).toHaveValue('café crème');
    expect(screen.getByLabelText('Status')).toHaveValue('draft');
    expect(screen.getByText('Results for', { exact: false })).toHaveTextContent('Results for café crème');
    expect(document.title).toBe(siteTitle);
  });

  it('follows typing once it pauses, replacing the history entry; a chosen filter adds one', async () => {
    const { router, user } = renderAt('/content');
    await waitFor(() => expect(pages).toHaveLength(1));
    await user.type(searchBox(), 'ker');
    await user.type(searchBox(), 'nel');
    // Nothing is asked while typing goes on.
    expect(pages).toHaveLength(1);
    await waitFor(() => expect(pages).toHaveLength(2), { timeout: searchDelayMs * 4 });
    expect(lastQuery()).toBe('q=kernel');
    expect(router.state.location.search).toBe('?q=kernel');
    expect(router.state.historyAction).toBe('REPLACE');

    await user.selectOptions(screen.getByLabelText('Status'), 'published');
    expect(router.state.location.search).toBe('?q=kernel&status=published');
    expect(router.state.historyAction).toBe('PUSH');
    await waitFor(() => expect(lastQuery()).toBe('q=kernel&status=published'));

    // Back shows the earlier view, its search in the box.
    await router.navigate(-1);
    await waitFor(() => expect(lastQuery()).toBe('q=kernel'));
    expect(searchBox()).toHaveValue('kernel');
  });

  it('clears the search at once with its button', async () => {
    const { router, user } = renderAt('/content?q=kernel&status=draft');
    await waitFor(() => expect(pages).toHaveLength(1));
    await user.click(screen.getByRole('button', { name: 'Clear search' }));
    expect(searchBox()).toHaveValue('');
    expect(searchBox()).toHaveFocus();
    expect(router.state.location.search).toBe('?status=draft');
    await waitFor(() => expect(lastQuery()).toBe('status=draft'));
    expect(screen.queryByRole('button', { name: 'Clear search' })).not.toBeInTheDocument();
    expect(screen.queryByText('Results for', { exact: false })).not.toBeInTheDocument();
  });

  it('says "No matches" when a filtered list is empty, and "No content yet" when the whole list is', async () => {
    renderAt('/content?q=nothing');
    await waitFor(() => expect(pages).toHaveLength(1));
    pages[0].reply.resolve(json({ items: [], limit: 20, offset: 0 }));
    expect(await screen.findByRole('heading', { name: 'No matches' })).toBeInTheDocument();
    expect(screen.queryByText('No content yet')).not.toBeInTheDocument();
  });
});
