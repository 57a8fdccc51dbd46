import { act, renderHook, waitFor } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { fakeApi, json } from '../../testing/fakeApi';
import { useContentItem } from './useContentItem';

const article = { slug: 'a', title: 'T', summary: 'S', body: 'B', status: 'draft', badges: ['go'] };

async function loaded() {
  fakeApi({
    'GET /api/content/a': () => json(article),
    'GET /api/content/badges': () => json({ items: [] }),
    'PUT /api/content/a': async (request) => json({ ...article, ...(await request.json()) }),
  });
  const hook = renderHook(() => useContentItem('a'));
  await waitFor(() => expect(hook.result.current.loading).toBe(false));
  return hook.result;
}

describe('useContentItem', () => {
  it('counts as unsaved only while the open editor differs from the article', async () => {
    const state = await loaded();
    act(() => state.current.changeDraft({ title: 'Typed' }));
    expect(state.current.unsaved).toBe(false);
    act(() => state.current.edit());
    expect(state.current.unsaved).toBe(true);
    act(() => state.current.changeDraft({ title: 'T' }));
    expect(state.current.unsaved).toBe(false);
    act(() => state.current.setBadgeField('half a badge'));
    expect(state.current.unsaved).toBe(true);
    act(() => state.current.setBadgeField(''));
    act(() => state.current.changeDraft({ badges: [] }));
    expect(state.current.unsaved).toBe(true);
    act(() => state.current.cancel());
    expect(state.current.unsaved).toBe(false);
  });

  it('a save shows the saved article and leaves nothing unsaved', async () => {
    const state = await loaded();
    act(() => state.current.edit());
    act(() => state.current.changeDraft({ title: 'Saved title' }));
    await act(() => state.current.save());
    expect(state.current).toMatchObject({ editing: false, saving: false, unsaved: false, failure: undefined });
    expect(state.current.item?.title).toBe('Saved title');
    expect(state.current.draft.title).toBe('Saved title');
  });
});
