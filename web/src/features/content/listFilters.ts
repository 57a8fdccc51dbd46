/** Articles on one page of the list, as the server pages it by default. */
export const listPageSize = 20;

/** What the list is filtered by: search words, a category slug and a status ("" for all), and badges; and the page it starts at. */
export interface ListFilters {
  /** As typed; the server splits it into words. */
  query: string;
  category: string;
  status: string;
  /** Lower case, in the order added, no duplicates. */
  badges: string[];
  /** The page of the list it starts at, from 1. */
  page: number;
}

export const noFilters: ListFilters = { query: '', category: '', status: '', badges: [], page: 1 };

/** Two filter sets that give the same list have the same key; badges count as their joined text. */
export function filterKey(filters: ListFilters): string {
  return JSON.stringify([filters.query.trim(), filters.category, filters.status, filters.badges.join(','), filters.page]);
}

/** Whether anything narrows the list (a later page does not). */
export function isFiltered(filters: ListFilters): boolean {
  return filterKey({ ...filters, page: 1 }) !== filterKey(noFilters);
}

/** A page number from an address: a whole number from 1; anything else reads as the first page. */
function pageOf(value: string | null): number {
  const page = Number(value);
  return Number.isSafeInteger(page) && page >= 1 ? page : 1;
}

/** The filters an address names in its query ("q", "status", "category", each "badge", "page"), so that a pasted address opens the same view. */
export function filtersFromSearch(params: URLSearchParams): ListFilters {
  const badges: string[] = [];
  for (const badge of params.getAll('badge')) {
    const name = badge.trim().toLowerCase();
    if (name && !badges.includes(name)) badges.push(name);
  }
  return {
    query: params.get('q') ?? '',
    status: params.get('status') ?? '',
    category: params.get('category') ?? '',
    badges,
    page: pageOf(params.get('page')),
  };
}

/** The address query of the filters: only those that are set, in a fixed order. */
export function searchOfFilters(filters: ListFilters): URLSearchParams {
  const params = new URLSearchParams();
  if (filters.query.trim()) params.set('q', filters.query);
  if (filters.status) params.set('status', filters.status);
  if (filters.category) params.set('category', filters.category);
  for (const badge of filters.badges) params.append('badge', badge);
  if (filters.page > 1) params.set('page', String(filters.page));
  return params;
}

/** The address of page `page` of the list with these filters. */
export function listPageAddress(filters: ListFilters, page: number): string {
  const query = searchOfFilters({ ...filters, page }).toString();
  return query ? `/content?${query}` : '/content';
}
