import { screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useLocation, useNavigationType } from 'react-router';
import { beforeEach, describe, expect, it } from 'vitest';
import { AuthProvider } from '../features/auth/AuthProvider';
import { ListPlacesProvider } from '../features/content/ListPlaces';
import { fakeApi, json, type FakeApi } from '../testing/fakeApi';
import { installFakeObserver } from '../testing/fakeObserver';
import { renderInRouter } from '../testing/router';
import { AppRoutes } from './AppRoutes';

function Where() {
  const location = useLocation();
  return <output aria-label="where">{`${location.pathname} ${useNavigationType()}`}</output>;
}

let api: FakeApi;
let router: ReturnType<typeof renderInRouter>;

function renderAt(path: string) {
  api = fakeApi({
    'GET /api/auth/session': () => json({ authenticated: false, canEdit: false, username: '' }),
    'GET /api/auth/users': () => json({ items: [{ username: 'zadu', name: 'Zadu' }] }),
    'GET /api/content': () => json({ items: [{ slug: 'go-notes', title: 'Go notes' }], limit: 20, offset: 0 }),
    'GET /api/content/categories': () => json({ items: [] }),
    'GET /api/content/badges': () => json({ items: [] }),
    'GET /api/content/go-notes': () => json({ slug: 'go-notes', title: 'Go notes' }),
  });
  router = renderInRouter(
    <AuthProvider>
      <ListPlacesProvider>
        <AppRoutes />
      </ListPlacesProvider>
      <Where />
    </AuthProvider>,
    [path],
  );
  return userEvent.setup();
}

const where = () => screen.getByRole('status', { name: 'where' }).textContent;

beforeEach(() => {
  installFakeObserver();
});

describe('routes', () => {
  it('/ redirects to the list, replacing the entry', async () => {
    renderAt('/');
    expect(await screen.findByText('$ cd ~/backlog && ls')).toBeInTheDocument();
    expect(where()).toBe('/content REPLACE');
  });

  it.each(['/nowhere', '/content/a/b', '/api/content'])('%s is the not-found page, as the server answers it', async (path) => {
    renderAt(path);
    expect(screen.getByRole('heading', { level: 1, name: 'Page not found' })).toBeInTheDocument();
    expect(screen.getByRole('link', { name: 'Back to content' })).toHaveAttribute('href', '/content');
    expect(where()).toBe(`${path} POP`);
    await waitFor(() => expect(api.to('/api/auth/users')).toHaveLength(1));
    expect(api.to('/api/content')).toHaveLength(0);
  });

  it.each(['/test', '/protected'])('%s shows the protected page without asking the server', async (path) => {
    renderAt(path);
    expect(screen.getByRole('heading', { name: 'Protected content' }).parentElement).toHaveClass('card', 'protected-card');
    expect(screen.getByText('Your SSO proxy asserted the owner identity for this request.')).toBeInTheDocument();
    expect(screen.getByRole('link', { name: 'Browse content' })).toHaveClass('primary-button', 'inline-button');
    await waitFor(() => expect(api.to('/api/auth/users')).toHaveLength(1));
    expect(api.to('/api/content')).toHaveLength(0);
    expect(where()).toBe(`${path} POP`);
  });

  it('opens an article from the list, in a fresh page shell', async () => {
    const user = renderAt('/content');
    await user.click(await screen.findByRole('button', { name: 'Demo users' }));
    expect(screen.getByRole('complementary')).toBeInTheDocument();

    await user.click(await screen.findByRole('link', { name: 'Go notes' }));
    expect(await screen.findByRole('heading', { level: 1, name: 'Go notes' })).toBeInTheDocument();
    expect(where()).toBe('/content/go-notes PUSH');
    expect(screen.queryByRole('complementary')).not.toBeInTheDocument();
    expect(api.to('/api/auth/users')).toHaveLength(2);
    expect(api.to('/api/auth/session')).toHaveLength(1);
  });

  it('Back from an article shows the list as it was left, without loading it again', async () => {
    const user = renderAt('/content');
    await user.selectOptions(screen.getByLabelText('Status'), 'published');
    await waitFor(() => expect(api.to('/api/content?status=published')).toHaveLength(1));
    await user.click(await screen.findByRole('link', { name: 'Go notes' }));
    await screen.findByRole('heading', { level: 1, name: 'Go notes' });
    await router.navigate(-1);
    expect(await screen.findByRole('link', { name: 'Go notes' })).toHaveFocus();
    expect(where()).toBe('/content POP');
    expect(screen.getByLabelText('Status')).toHaveValue('published');
    expect(api.to('/api/content?')).toHaveLength(1);
  });
});
