import { screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { renderInRouter } from '../../testing/router';
import { fakeApi, json } from '../../testing/fakeApi';
import { PurgeArticle } from './PurgeArticle';

const history = '/content/q1-plan/history';

describe('purging an article from its history', () => {
  afterEach(() => vi.restoreAllMocks());

  it('names the article, and purges only once confirmed, then opens the list', async () => {
    const api = fakeApi({ 'DELETE /api/content/q1-plan/revisions': () => new Response(null, { status: 204 }) });
    const confirm = vi.spyOn(window, 'confirm').mockReturnValueOnce(false).mockReturnValueOnce(true);
    const router = renderInRouter(<PurgeArticle id="q1-plan" title="Q1 launch plan" />, [history]);
    const user = userEvent.setup();

    await user.click(screen.getByRole('button', { name: 'Purge' }));
    expect(confirm).toHaveBeenLastCalledWith('Purge "Q1 launch plan" and its whole history for good?');
    expect(api.to('/api/content/q1-plan/revisions')).toHaveLength(0);
    expect(router.state.location.pathname).toBe(history);

    await user.click(screen.getByRole('button', { name: 'Purge' }));
    await vi.waitFor(() => expect(router.state.location.pathname).toBe('/content'));
    expect(api.to('/api/content/q1-plan/revisions')).toHaveLength(1);
  });

  it('says why a refused purge failed and stays', async () => {
    fakeApi({
      'DELETE /api/content/q1-plan/revisions': () => json({ error: 'you can only edit your own content' }, 403),
    });
    vi.spyOn(window, 'confirm').mockReturnValue(true);
    const router = renderInRouter(<PurgeArticle id="q1-plan" title="Q1 launch plan" />, [history]);
    await userEvent.setup().click(screen.getByRole('button', { name: 'Purge' }));
    expect(await screen.findByRole('alert')).toHaveTextContent('you can only edit your own content');
    expect(router.state.location.pathname).toBe(history);
    expect(screen.getByRole('button', { name: 'Purge' })).toBeEnabled();
  });
});
