/** What the list is filtered by: a category slug and a status ("" for all), and badges. */
export interface ListFilters {
  category: string;
  status: string;
  /** Lower case, in the order added, no duplicates. */
  badges: string[];
}

export const noFilters: ListFilters = { category: '', status: '', badges: [] };

/** Two filter sets that give the same list have the same key; badges count as their joined text. */
export function filterKey(filters: ListFilters): string {
  return JSON.stringify([filters.category, filters.status, filters.badges.join(',')]);
}
