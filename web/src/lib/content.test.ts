import { describe, expect, it } from 'vitest';
import { toBadgeEntry, toCategoryEntry, toContentItem } from './content';

describe('toContentItem', () => {
  it('reads a server record, taking the slug as the id', () => {
    const item = toContentItem({
      id: 12,
      slug: 'kernel-notes',
      title: 'Kernel notes',
      summary: 'Short',
      body: 'Long',
      status: 'published',
      published: true,
      category: 'linux',
      badges: ['kernel', 'linux'],
      author: 'zadu',
      publishedAt: '2024-05-01T10:00:00+02:00',
      createdAt: '2024-04-01T10:00:00+02:00',
      updatedAt: '2024-05-01T10:00:00+02:00',
    });
    expect(item).toEqual({
      id: 'kernel-notes',
      title: 'Kernel notes',
      summary: 'Short',
      body: 'Long',
      status: 'published',
      category: 'linux',
      badges: ['kernel', 'linux'],
      author: 'zadu',
      publishedAt: '2024-05-01T10:00:00+02:00',
      createdAt: '2024-04-01T10:00:00+02:00',
      updatedAt: '2024-05-01T10:00:00+02:00',
    });
  });

  it.each([
    ['upper camel case keys', { Slug: 's', Title: 'T', Status: 'draft', Badges: ['go'], Author: 'tux', PublishedAt: 'p' },
      { id: 's', title: 'T', status: 'draft', badges: ['go'], author: 'tux', publishedAt: 'p' }],
    ['null falls through to the next key', { slug: null, Slug: null, id: 7, title: null, Title: 'T' }, { id: '7', title: 'T' }],
    ['the numeric id when there is no slug', { ID: 9 }, { id: '9' }],
    ['a null badge list is empty', { badges: null }, { badges: [] }],
    ['an empty author is kept, not absent', { author: '' }, { author: '' }],
    ['times are read only in lower camel case', { CreatedAt: 'c', UpdatedAt: 'u' }, { createdAt: undefined, updatedAt: undefined }],
    ['nothing present', {}, { id: '', title: '', summary: '', body: '', status: '', badges: [], author: undefined, category: undefined }],
  ])('%s', (_name, record, expected) => {
    expect(toContentItem(record)).toMatchObject(expected);
  });
});

describe('option entries', () => {
  it.each([
    [{ id: 3, name: 'go' }, { id: '3', name: 'go' }],
    [{ name: 'go' }, { id: 'go', name: 'go' }],
    [{ Name: 'Go' }, { id: '', name: 'Go' }],
  ])('badge %j', (reply, expected) => {
    expect(toBadgeEntry(reply)).toEqual(expected);
  });

  it.each([
    [{ id: 1, slug: 'linux', name: 'Linux' }, { slug: 'linux', name: 'Linux' }],
    [{ Slug: 'go', Name: 'Go' }, { slug: 'go', name: 'Go' }],
    [{}, { slug: '', name: '' }],
  ])('category %j', (reply, expected) => {
    expect(toCategoryEntry(reply)).toEqual(expected);
  });
});
