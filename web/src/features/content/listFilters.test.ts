import { describe, expect, it } from 'vitest';
import { filterKey, filtersFromSearch, isFiltered, noFilters, searchOfFilters, type ListFilters } from './listFilters';

describe('the list filters in the address', () => {
  it.each<[string, string, ListFilters]>([
    ['nothing', '', noFilters],
    ['a search', 'q=caf%C3%A9+cr%C3%A8me', { ...noFilters, query: 'café crème' }],
    ['every filter', 'q=go&status=published&category=linux&badge=cli&badge=docker', {
      query: 'go', status: 'published', category: 'linux', badges: ['cli', 'docker'],
    }],
    ['badges normalised as the badge box does', 'badge=CLI&badge=+cli+&badge=&badge=Go', { ...noFilters, badges: ['cli', 'go'] }],
    ['unknown parameters ignored', 'offset=40&limit=5&q=x', { ...noFilters, query: 'x' }],
  ])('reads %s', (_, search, filters) => {
    expect(filtersFromSearch(new URLSearchParams(search))).toEqual(filters);
  });

  it('writes only what is set, and reads back the same filters', () => {
    const filters: ListFilters = { query: 'a & b', status: 'draft', category: '', badges: ['x y', 'z'] };
    const written = searchOfFilters(filters).toString();
    expect(written).toBe('q=a+%26+b&status=draft&badge=x+y&badge=z');
    expect(filtersFromSearch(new URLSearchParams(written))).toEqual(filters);
    expect(searchOfFilters(noFilters).toString()).toBe('');
    // A search of blanks searches nothing and stays out of the address.
    expect(searchOfFilters({ ...noFilters, query: '   ' }).toString()).toBe('');
  });

  it('keys filters by the list they give', () => {
    expect(filterKey({ ...noFilters, query: ' go ' })).toBe(filterKey({ ...noFilters, query: 'go' }));
    expect(filterKey({ ...noFilters, query: 'go' })).not.toBe(filterKey({ ...noFilters, category: 'go' }));
    expect(isFiltered(noFilters)).toBe(false);
    expect(isFiltered({ ...noFilters, query: '  ' })).toBe(false);
    expect(isFiltered({ ...noFilters, badges: ['go'] })).toBe(true);
  });
});
