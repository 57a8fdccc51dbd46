import { act, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { MemoryRouter } from 'react-router';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { renderInRouter } from '../../testing/router';
import { fakeApi, json } from '../../testing/fakeApi';
import { DeletedNotice, undoMilliseconds } from './DeletedNotice';

const deleted = { id: 'q1-plan', title: 'Q1 launch plan' };
const article = { id: 7, slug: 'q1-plan', title: 'Q1 launch plan', body: 'B', status: 'draft', author: 'alice' };

describe('the notice after a deletion', () => {
  afterEach(() => vi.useRealTimers());

  it('brings the article back through its history and opens it', async () => {
    const api = fakeApi({ 'POST /api/content/q1-plan/revisions': () => json(article, 201) });
    const router = renderInRouter(<DeletedNotice deleted={deleted} />, ['/content']);
    expect(screen.getByRole('status')).toHaveTextContent('Deleted “Q1 launch plan”.');
    await userEvent.setup().click(screen.getByRole('button', { name: 'Undo' }));
    await vi.waitFor(() => expect(router.state.location.pathname).toBe('/content/q1-plan'));
    expect(api.to('/api/content/q1-plan/revisions')).toHaveLength(1);
  });

  it.each([
    [409, 'Another article has this address now: rename or delete it first.'],
    [403, 'you can only edit your own content'],
  ])('explains a refused restoration (%i)', async (status, message) => {
    fakeApi({ 'POST /api/content/q1-plan/revisions': () => json({ error: 'you can only edit your own content' }, status) });
    renderInRouter(<DeletedNotice deleted={deleted} />, ['/content']);
    await userEvent.setup().click(screen.getByRole('button', { name: 'Undo' }));
    expect(await screen.findByText(message, { exact: false })).toBeInTheDocument();
    expect(screen.queryByRole('button', { name: 'Undo' })).not.toBeInTheDocument();
  });

  it('offers Undo for ten seconds, then goes', () => {
    vi.useFakeTimers();
    render(
      <MemoryRouter>
        <DeletedNotice deleted={deleted} />
      </MemoryRouter>,
    );
    act(() => vi.advanceTimersByTime(undoMilliseconds - 1));
    expect(screen.getByRole('button', { name: 'Undo' })).toBeInTheDocument();
    act(() => vi.advanceTimersByTime(1));
    expect(screen.queryByRole('status')).not.toBeInTheDocument();
  });
});
