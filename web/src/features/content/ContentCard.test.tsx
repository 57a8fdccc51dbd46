import { render, screen } from '@testing-library/react';
import { MemoryRouter } from 'react-router';
import { describe, expect, it } from 'vitest';
import { toContentItem } from '../../lib/content';
import { ContentCard } from './ContentCard';

function renderCard(record: Record<string, unknown>) {
  render(
    <MemoryRouter>
      <ContentCard item={toContentItem({ slug: 'go-notes', title: 'Go notes', summary: 'Short', status: 'draft', ...record })} />
    </MemoryRouter>,
  );
  return document.querySelector('.content-card') as HTMLElement;
}

const publishedAt = '2024-05-01T10:00:00Z';
const localDate = new Date(publishedAt).toLocaleDateString();

describe('ContentCard', () => {
  it.each([
    ['no author value at all', {}, 'by unknown'],
    ['an empty author', { author: '' }, 'by '],
    ['an author, not published', { author: 'zadu' }, 'by zadu'],
    ['a publication time', { author: 'tux', publishedAt }, `by tux · published ${localDate}`],
  ])('byline with %s', (_name, record, byline) => {
    renderCard(record);
    expect(document.querySelector('.content-meta')?.textContent).toBe(byline);
  });

  it('shows status, linked title, summary, badges and the read link in order', () => {
    const card = renderCard({ badges: ['go', 'shell'] });
    expect(Array.from(card.children).map((child) => child.className || child.tagName)).toEqual([
      'status',
      'H2',
      'P',
      'content-meta',
      'badge-list',
      'read-link',
    ]);
    expect(screen.getByRole('link', { name: 'Go notes' })).toHaveAttribute('href', '/content/go-notes');
    const readMore = screen.getByRole('link', { name: 'Read more' });
    expect(readMore).toHaveAttribute('href', '/content/go-notes');
    expect(readMore.querySelector('[aria-hidden="true"]')).toHaveTextContent('→');
    expect(Array.from(card.querySelectorAll('.badge')).map((chip) => chip.textContent)).toEqual(['go', 'shell']);
  });

  it('has no badge row without badges', () => {
    const card = renderCard({ badges: null });
    expect(card.querySelector('.badge-list')).toBeNull();
  });
});
