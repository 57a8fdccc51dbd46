import { screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { Route, Routes } from 'react-router';
import { describe, expect, it } from 'vitest';
import { AuthContext, type AuthState } from '../../lib/auth';
import { fakeApi, json, type Handler } from '../../testing/fakeApi';
import { renderInRouter } from '../../testing/router';
import { NewArticlePage } from './NewArticlePage';

const noop = async () => undefined;

function renderWrite(handlers: Record<string, Handler>, canEdit = true) {
  const api = fakeApi({ 'GET /api/content/badges': () => json({ items: [] }), ...handlers });
  const auth: AuthState = {
    loading: false,
    authenticated: canEdit,
    canEdit,
    username: canEdit ? 'sso-owner' : undefined,
    canSignIn: false,
    refresh: noop,
    signIn: () => undefined,
    sudo: noop,
    signOut: () => undefined,
  };
  const router = renderInRouter(
    <AuthContext value={auth}>
      <Routes>
        <Route path="/write" element={<NewArticlePage />} />
        <Route path="/content/:id" element={<p>article page</p>} />
        <Route path="/content" element={<p>the list</p>} />
      </Routes>
    </AuthContext>,
    ['/write'],
  );
  return { api, router, user: userEvent.setup() };
}

const field = (label: string) => screen.getByLabelText(label) as HTMLInputElement;

describe('new article page', () => {
  it('opens an empty editor and saving goes to the new article', async () => {
    const bodies: unknown[] = [];
    const { router, user } = renderWrite({
      'POST /api/content': async (request) => {
        bodies.push(await request.json());
        return json({ slug: 'cafe-notes', title: 'Café notes' }, 201);
      },
    });
    expect(screen.getByRole('heading', { name: 'New article' })).toBeInTheDocument();
    expect(field('Title')).toHaveValue('');
    expect(field('Title')).toHaveFocus();
    await user.type(field('Title'), 'Café notes');
    await user.type(field('Body'), 'Text');
    await user.selectOptions(field('Status'), 'published');
    await user.click(screen.getByRole('button', { name: 'Save article' }));
    expect(await screen.findByText('article page')).toBeInTheDocument();
    expect(router.state.location.pathname).toBe('/content/cafe-notes');
    expect(bodies).toEqual([{ title: 'Café notes', summary: '', body: 'Text', status: 'published', badges: [] }]);
  });

  it('schedules a publication at the time chosen, which only a published article offers', async () => {
    const bodies: unknown[] = [];
    const { user } = renderWrite({
      'POST /api/content': async (request) => {
        bodies.push(await request.json());
        return json({ slug: 'q2-plan', title: 'Q2 plan' }, 201);
      },
    });
    await user.type(field('Title'), 'Q2 plan');
    await user.type(field('Body'), 'Text');
    expect(screen.queryByLabelText('Publication time')).not.toBeInTheDocument();
    await user.selectOptions(field('Status'), 'published');
    const when = new Date(2031, 0, 1, 9, 0);
    await user.type(field('Publication time'), '2031-01-01T09:00');
    await user.click(screen.getByRole('button', { name: 'Save article' }));
    expect(await screen.findByText('article page')).toBeInTheDocument();
    expect(bodies).toEqual([
      { title: 'Q2 plan', summary: '', body: 'Text', status: 'published', badges: [], publishedAt: when.toISOString() },
    ]);
  });

  it('keeps the typed text when the server refuses', async () => {
    const { user } = renderWrite({ 'POST /api/content': () => json({ error: 'invalid content' }, 400) });
    await user.type(field('Title'), 'No body');
    await user.click(screen.getByRole('button', { name: 'Save article' }));
    expect(await screen.findByRole('alert')).toHaveTextContent('its title and its body must not be blank');
    expect(field('Title')).toHaveValue('No body');
  });

  it('asks a signed-out reader to sign in instead', () => {
    renderWrite({}, false);
    expect(screen.getByRole('heading', { name: 'Sign in to write an article' })).toBeInTheDocument();
    expect(screen.queryByLabelText('Title')).not.toBeInTheDocument();
  });
});
