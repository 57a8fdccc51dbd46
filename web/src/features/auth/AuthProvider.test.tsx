import { cleanup, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import { useAuth } from '../../lib/auth';
import { fakeApi, json, text, type Handler } from '../../testing/fakeApi';
import { AuthProvider } from './AuthProvider';

function Probe() {
  const auth = useAuth();
  const { loading, authenticated, canEdit, username, error, canSignIn } = auth;
  return (
    <>
      <output>{JSON.stringify({ loading, authenticated, canEdit, username, error, canSignIn })}</output>
      <button onClick={() => auth.sudo('tux', 'pw').catch(() => undefined)}>sudo</button>
      <button onClick={auth.signOut}>sign out</button>
      <button onClick={() => void auth.refresh()}>refresh</button>
    </>
  );
}

function state() {
  return JSON.parse(screen.getByRole('status').textContent ?? '{}');
}

async function settled(session: Handler, others: Record<string, Handler> = {}) {
  const api = fakeApi({ 'GET /api/auth/session': session, ...others });
  render(
    <AuthProvider>
      <Probe />
    </AuthProvider>,
  );
  await waitFor(() => expect(state().loading).toBe(false));
  return api;
}

describe('AuthProvider', () => {
  it('fails outside its provider', () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    expect(() => render(<Probe />)).toThrow('useAuth must be used inside AuthProvider');
  });

  it('starts loading and signed out, without redirect sign-in in this build', () => {
    fakeApi({ 'GET /api/auth/session': () => new Promise(() => undefined) });
    render(
      <AuthProvider>
        <Probe />
      </AuthProvider>,
    );
    expect(state()).toEqual({ loading: true, authenticated: false, canEdit: false, canSignIn: false });
  });

  it.each([
    ['an identity', () => json({ authenticated: true, canEdit: true, username: 'sso-owner' }),
      { authenticated: true, canEdit: true, username: 'sso-owner' }],
    ['only JSON true counts', () => json({ authenticated: 'true', canEdit: 1, username: '' }),
      { authenticated: false, canEdit: false, username: '' }],
    ['CanEdit stands in for canEdit', () => json({ authenticated: true, CanEdit: true, username: 'tux' }),
      { authenticated: true, canEdit: true, username: 'tux' }],
    ['404: signed out', () => text('404 page not found\n', 404), { authenticated: false, canEdit: false }],
    ['500: signed out with the error', () => json({ error: 'x' }, 500),
      { authenticated: false, canEdit: false, error: 'Unable to check your session.' }],
    ['no reply, no message', () => Promise.reject(new TypeError('')),
      { authenticated: false, canEdit: false, error: 'Unable to check your SSO session.' }],
  ])('session check: %s', async (_name, session, expected) => {
    const api = await settled(session);
    expect(state()).toEqual({ loading: false, canSignIn: false, ...expected });
    expect(api.to('/api/auth/session')).toHaveLength(1);
  });

  it('sudo stores the token and signs in; signOut forgets it and ends the session on the server', async () => {
    const api = await settled(() => json({ authenticated: false, canEdit: false, username: '' }), {
      'POST /api/auth/sudo': () => json({ token: 'a'.repeat(48), user: { username: 'tux', name: 'Tux' } }),
      'POST /api/auth/logout': () => new Response(null, { status: 204 }),
    });
    const user = userEvent.setup();
    await user.click(screen.getByRole('button', { name: 'sudo' }));
    await waitFor(() => expect(state()).toMatchObject({ authenticated: true, canEdit: true, username: 'tux' }));
    expect(sessionStorage.getItem('vemra-demo-token')).toBe('a'.repeat(48));
    expect(api.to('/api/auth/session')).toHaveLength(1);

    await user.click(screen.getByRole('button', { name: 'sign out' }));
    expect(state()).toMatchObject({ authenticated: false, canEdit: false });
    expect(state().username).toBeUndefined();
    expect(sessionStorage.getItem('vemra-demo-token')).toBeNull();
    expect(api.requests.map((request) => request.method + ' ' + new URL(request.url).pathname)).toEqual([
      'GET /api/auth/session',
      'POST /api/auth/sudo',
      'POST /api/auth/logout',
    ]);
    expect(api.to('/api/auth/logout')[0].headers.get('Authorization')).toBe(`Bearer ${'a'.repeat(48)}`);
  });

  it.each([
    ['refused', () => json({ error: 'store unavailable' }, 503)],
    ['unanswered', () => Promise.reject(new TypeError('Failed to fetch'))],
  ])('a sign-out the server %s still signs the tab out', async (_name, logout) => {
    sessionStorage.setItem('vemra-demo-token', 'b'.repeat(48));
    const api = await settled(() => json({ authenticated: true, canEdit: true, username: 'zadu' }), {
      'POST /api/auth/logout': logout,
    });
    await userEvent.setup().click(screen.getByRole('button', { name: 'sign out' }));
    await waitFor(() => expect(api.to('/api/auth/logout')).toHaveLength(1));
    expect(state()).toMatchObject({ authenticated: false, canEdit: false });
    expect(sessionStorage.getItem('vemra-demo-token')).toBeNull();
  });

  it('without a demo token, signing out asks nothing of the server', async () => {
    const api = await settled(() => json({ authenticated: true, canEdit: true, username: 'sso-owner' }));
    await userEvent.setup().click(screen.getByRole('button', { name: 'sign out' }));
    expect(state()).toMatchObject({ authenticated: false, canEdit: false });
    expect(api.to('/api/auth/logout')).toHaveLength(0);
  });

  it('a refused sudo changes nothing', async () => {
    const api = await settled(() => json({ authenticated: false, canEdit: false, username: '' }), {
      'POST /api/auth/sudo': () => json({ error: 'invalid demo credentials' }, 401),
    });
    await userEvent.setup().click(screen.getByRole('button', { name: 'sudo' }));
    await waitFor(() => expect(api.to('/api/auth/sudo')).toHaveLength(1));
    await new Promise((done) => setTimeout(done, 0));
    expect(state()).toMatchObject({ authenticated: false, canEdit: false, username: '' });
    expect(sessionStorage.getItem('vemra-demo-token')).toBeNull();
  });

  it('a check the server cannot make (503) keeps the sign-in, after a reload too', async () => {
    let reachable = true;
    const unavailable = () => json({ error: 'store unavailable' }, 503);
    await settled(() => (reachable ? json({ authenticated: false, canEdit: false, username: '' }) : unavailable()), {
      'POST /api/auth/sudo': () => json({ token: 'c'.repeat(48), user: { username: 'tux', name: 'Tux' } }),
    });
    const user = userEvent.setup();
    await user.click(screen.getByRole('button', { name: 'sudo' }));
    await waitFor(() => expect(state()).toMatchObject({ authenticated: true, username: 'tux' }));
    reachable = false;
    await user.click(screen.getByRole('button', { name: 'refresh' }));
    await waitFor(() => expect(state().error).toBe('Unable to check your session.'));
    expect(state()).toMatchObject({ authenticated: true, canEdit: true, username: 'tux' });
    expect(sessionStorage.getItem('vemra-demo-token')).toBe('c'.repeat(48));

    // A new page load in the same tab, the store still out of reach.
    cleanup();
    await settled(unavailable);
    expect(state()).toMatchObject({ authenticated: true, canEdit: true, username: 'tux' });
  });

  it('a 503 without a demo token is a failed check like any other', async () => {
    await settled(() => json({ error: 'store unavailable' }, 503));
    expect(state()).toMatchObject({ authenticated: false, canEdit: false, error: 'Unable to check your session.' });
  });

  it('a failed check keeps the user name it had', async () => {
    let healthy = true;
    await settled(() =>
      healthy ? json({ authenticated: true, canEdit: true, username: 'zadu' }) : text('', 502),
    );
    healthy = false;
    await userEvent.setup().click(screen.getByRole('button', { name: 'refresh' }));
    await waitFor(() => expect(state().error).toBe('Unable to check your session.'));
    expect(state()).toMatchObject({ authenticated: false, canEdit: false, username: 'zadu' });
  });
});
