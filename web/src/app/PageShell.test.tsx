import { render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { MemoryRouter } from 'react-router';
import { describe, expect, it, vi } from 'vitest';
import { AuthProvider } from '../features/auth/AuthProvider';
import { fakeApi, json, text, type Handler } from '../testing/fakeApi';
import { PageShell } from './PageShell';

const demoUsers = () =>
  json({ items: [{ username: 'zadu', name: 'Zadu' }, { username: 'tux', name: 'Tux' }, { username: 'gopher', name: 'Gopher' }] });
const anonymous = () => json({ authenticated: false, canEdit: false, username: '' });

function renderShell(handlers: Record<string, Handler>) {
  const api = fakeApi(handlers);
  render(
    <MemoryRouter>
      <AuthProvider>
        <PageShell>
          <p>page content</p>
        </PageShell>
      </AuthProvider>
    </MemoryRouter>,
  );
  return { api, user: userEvent.setup() };
}

function actions() {
  const area = document.querySelector('.header-actions') as HTMLElement;
  return Array.from(area.children).map((child) => child.textContent);
}

async function usersListed(api: { to(prefix: string): unknown[] }) {
  await waitFor(() => expect(api.to('/api/auth/users')).toHaveLength(1));
}

describe('page shell header', () => {
  it('shows the brand linking to the list', () => {
    renderShell({ 'GET /api/auth/session': anonymous });
    const brand = screen.getByRole('link', { name: /Zadu's backlog/ });
    expect(brand).toHaveAttribute('href', '/content');
    expect(brand).toHaveTextContent("~/ Zadu's backlog_linux · go · java · ideas");
  });

  it.each([
    ['outside the demo profile', { 'GET /api/auth/session': anonymous }, ['Anonymous · read-only', '☀ Light']],
    ['single sign-on with a sign-in page, signed out', {
      'GET /api/auth/session': () => json({ authenticated: false, canEdit: false, username: '', loginUrl: '/oauth2/start' }),
    }, ['Anonymous · read-only', 'Sign in', '☀ Light']],
    ['demo profile, signed out', { 'GET /api/auth/session': anonymous, 'GET /api/auth/users': demoUsers },
      ['Anonymous · read-only', '?', 'sudo', '☀ Light']],
    ['demo profile, signed in', {
      'GET /api/auth/session': () => json({ authenticated: true, canEdit: true, username: 'tux' }),
      'GET /api/auth/users': demoUsers,
    }, ['New article', 'tux · sudo', '?', 'logout', '☀ Light']],
    ['single sign-on without a user name', {
      'GET /api/auth/session': () => json({ authenticated: true, canEdit: true }),
    }, ['New article', 'Owner · sudo', '☀ Light']],
    ['a failed session check', { 'GET /api/auth/session': () => text('', 500), 'GET /api/auth/users': demoUsers },
      ['Anonymous · read-only', '?', 'sudo', '☀ Light']],
  ] as const)('%s', async (_name, handlers, expected) => {
    const { api } = renderShell(handlers);
    await usersListed(api);
    await waitFor(() => expect(actions()).toEqual(expected));
  });

  it('shows only "?" and the theme button while the session check runs', async () => {
    renderShell({ 'GET /api/auth/session': () => new Promise(() => undefined), 'GET /api/auth/users': demoUsers });
    await screen.findByRole('button', { name: 'Demo users' });
    expect(actions()).toEqual(['?', '☀ Light']);
  });

  it('"?" opens and closes the demo users panel, which lists them in order', async () => {
    const { user } = renderShell({ 'GET /api/auth/session': anonymous, 'GET /api/auth/users': demoUsers });
    const toggle = await screen.findByRole('button', { name: 'Demo users' });
    expect(toggle).toHaveAttribute('aria-expanded', 'false');
    await user.click(toggle);
    const panel = screen.getByRole('complementary');
    expect(toggle).toHaveAttribute('aria-expanded', 'true');
    expect(toggle).toHaveAttribute('aria-controls', panel.id);
    expect(Array.from(panel.querySelectorAll('p')).map((line) => line.textContent)).toEqual([
      'sudo zadu · Zadu',
      'sudo tux · Tux',
      'sudo gopher · Gopher',
    ]);
    expect(panel.previousElementSibling).toHaveClass('header');
    await user.click(screen.getByRole('button', { name: 'Demo users' }));
    expect(screen.queryByRole('complementary')).not.toBeInTheDocument();
    expect(toggle).toHaveAttribute('aria-expanded', 'false');
  });

  it('offers no "?" outside the demo profile, where it could show nothing', async () => {
    const { api } = renderShell({ 'GET /api/auth/session': anonymous });
    await usersListed(api);
    await screen.findByText('Anonymous · read-only');
    expect(screen.queryByRole('button', { name: 'Demo users' })).not.toBeInTheDocument();
  });

  it('"Sign in" leads to the proxy\'s sign-in page and back to the page the visitor is on', async () => {
    window.history.replaceState(null, '', '/content/42?q=go');
    renderShell({
      'GET /api/auth/session': () => json({ authenticated: false, canEdit: false, username: '', loginUrl: '/oauth2/start' }),
    });
    const link = await screen.findByRole('link', { name: 'Sign in' });
    expect(link).toHaveAttribute('href', '/oauth2/start?rd=%2Fcontent%2F42%3Fq%3Dgo');
    window.history.replaceState(null, '', '/');
  });

  it('signs in through the sudo dialog and out through logout', async () => {
    const { api, user } = renderShell({
      'GET /api/auth/session': anonymous,
      'GET /api/auth/users': demoUsers,
      'POST /api/auth/sudo': async (request) => {
        const { username, password } = await request.json();
        return username === 'tux' && password === 'pw'
          ? json({ token: 'f'.repeat(48), user: { username: 'tux', name: 'Tux' } })
          : json({ error: 'invalid demo credentials' }, 401);
      },
    });
    await user.click(await screen.findByRole('button', { name: 'sudo' }));
    await user.click(screen.getByRole('button', { name: 'Close sudo terminal' }));
    expect(screen.queryByRole('dialog')).not.toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'sudo' })).toHaveFocus();
    await user.click(screen.getByRole('button', { name: 'sudo' }));
    const dialog = screen.getByRole('dialog');
    await user.type(within(dialog).getByLabelText('Username'), 'tux{Enter}nope{Enter}');
    expect(await within(dialog).findByText('sudo: authentication failed')).toBeInTheDocument();

    await user.clear(within(dialog).getByLabelText('Password'));
    await user.type(within(dialog).getByLabelText('Password'), 'pw{Enter}');
    await waitFor(() => expect(screen.queryByRole('dialog')).not.toBeInTheDocument());
    expect(actions()).toEqual(['New article', 'tux · sudo', '?', 'logout', '☀ Light']);
    // "logout" took the place of "sudo", and the focus with it.
    expect(screen.getByRole('button', { name: 'logout' })).toHaveFocus();
    expect(sessionStorage.getItem('vemra-demo-token')).toBe('f'.repeat(48));

    await user.click(screen.getByRole('button', { name: 'logout' }));
    expect(actions()).toEqual(['Anonymous · read-only', '?', 'sudo', '☀ Light']);
    expect(screen.getByRole('button', { name: 'sudo' })).toHaveFocus();
    expect(sessionStorage.getItem('vemra-demo-token')).toBeNull();
    expect(api.to('/api/auth/session')).toHaveLength(1);
    expect(api.to('/api/auth/logout')).toHaveLength(1);
  });
});

describe('theme', () => {
  it.each([
    ['light', 'light'],
    ['Light', 'dark'],
    ['dark', 'dark'],
    ['blue', 'dark'],
    [null, 'dark'],
  ])('stored %j gives %s', (stored, theme) => {
    if (stored !== null) localStorage.setItem('zadu-theme', stored);
    renderShell({ 'GET /api/auth/session': anonymous });
    expect(document.documentElement).toHaveAttribute('data-theme', theme);
    expect(localStorage.getItem('zadu-theme')).toBe(theme);
    const other = theme === 'dark' ? 'light' : 'dark';
    expect(screen.getByRole('button', { name: `Switch to ${other} theme` })).toHaveTextContent(
      theme === 'dark' ? '☀ Light' : '☾ Dark',
    );
  });

  it('the theme button flips the theme and writes it back', async () => {
    const { user } = renderShell({ 'GET /api/auth/session': anonymous });
    await user.click(screen.getByRole('button', { name: 'Switch to light theme' }));
    expect(document.documentElement).toHaveAttribute('data-theme', 'light');
    expect(localStorage.getItem('zadu-theme')).toBe('light');
    await user.click(screen.getByRole('button', { name: 'Switch to dark theme' }));
    expect(document.documentElement).toHaveAttribute('data-theme', 'dark');
    expect(localStorage.getItem('zadu-theme')).toBe('dark');
  });

  it.each([
    [true, 'light'],
    [false, 'dark'],
  ])('with nothing stored, a system that prefers light (%s) gives %s', (prefersLight, theme) => {
    vi.stubGlobal('matchMedia', (query: string) => ({ matches: prefersLight && query === '(prefers-color-scheme: light)' }));
    renderShell({ 'GET /api/auth/session': anonymous });
    expect(document.documentElement).toHaveAttribute('data-theme', theme);
  });

  it('a stored choice wins over the system\'s preference', () => {
    vi.stubGlobal('matchMedia', () => ({ matches: true }));
    localStorage.setItem('zadu-theme', 'dark');
    renderShell({ 'GET /api/auth/session': anonymous });
    expect(document.documentElement).toHaveAttribute('data-theme', 'dark');
  });
});
