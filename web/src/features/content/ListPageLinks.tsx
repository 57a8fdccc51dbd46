import { Link } from 'react-router';
import { listPageAddress, listPageSize, type ListFilters } from './listFilters';

/**
 * Links to the pages around what the list shows: the page before the one it was opened at, and
 * the page after the last one loaded (the one the scroll would load next), so that crawlers and
 * keyboards reach every page by address.
 */
export function ListPageLinks({ filters, cursor }: { filters: ListFilters; cursor?: string }) {
  const next = cursor === undefined ? undefined : Math.floor(Number(cursor) / listPageSize) + 1;
  if (filters.page <= 1 && next === undefined) return null;
  return (
    <nav className="page-links" aria-label="Pages">
      {filters.page > 1 && (
        <Link to={listPageAddress(filters, filters.page - 1)} rel="prev">
          <span aria-hidden="true">←</span> Newer (page {filters.page - 1})
        </Link>
      )}
      {next !== undefined && (
        <Link to={listPageAddress(filters, next)} rel="next">
          Older (page {next}) <span aria-hidden="true">→</span>
        </Link>
      )}
    </nav>
  );
}
