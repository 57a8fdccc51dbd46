/** What the list is filtered by: search words, a category slug and a status ("" for all), and badges. */
export interface ListFilters {
  /** As typed; the server splits it into words. */
  query: string;
  category: string;
  status: string;
  /** Lower case, in the order added, no duplicates. */
  badges: string[];
}

export const noFilters: ListFilters = { query: '', category: '', status: '', badges: [] };

/** Two filter sets that give the same list have the same key; badges count as their joined text. */
export function filterKey(filters: ListFilters): string {
  return JSON.stringify([filters.query.trim(), filters.category, filters.status, filters.badges.join(',')]);
}

/** Whether anything narrows the list. */
export function isFiltered(filters: ListFilters): boolean {
  return filterKey(filters) !== filterKey(noFilters);
}

/** The filters an address names in its query ("q", "status", "category", each "badge"), so that a pasted address opens the same view. */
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
  };
}

/** The address query of the filters: only those that are set, in a fixed order. */
export function searchOfFilters(filters: ListFilters): URLSearchParams {
  const params = new URLSearchParams();
  if (filters.query.trim()) params.set('q', filters.query);
  if (filters.status) params.set('status', filters.status);
  if (filters.category) params.set('category', filters.category);
  for (const badge of filters.badges) params.append('badge', badge);
  return params;
}
