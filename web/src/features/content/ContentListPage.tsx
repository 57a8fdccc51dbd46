import { useEffect, useMemo, useState } from 'react';
import { useLocation, useSearchParams } from 'react-router';
import { ErrorNotice } from '../../components/ErrorNotice';
import { fetchBadges, fetchCategories } from '../../lib/api';
import { useAuth } from '../../lib/auth';
import type { BadgeEntry, CategoryEntry } from '../../lib/content';
import { useDocumentTitle } from '../../lib/useDocumentTitle';
import { ContentCard } from './ContentCard';
import { DeletedNotice, type DeletedArticle } from './DeletedNotice';
import { FilterBar } from './FilterBar';
import { filtersFromSearch, isFiltered, searchOfFilters, type ListFilters } from './listFilters';
import { SearchField } from './SearchField';
import { useContentList } from './useContentList';
import { useKeepListPlace, useRestoredListPlace } from './useListPlace';

function statusText(loading: boolean, failed: boolean, cursor: string | undefined, empty: boolean): string | undefined {
  if (loading) return 'Loading content…';
  // A failed page says so where the reader is, in place of a promise that nothing keeps.
  if (failed) return undefined;
  if (cursor !== undefined) return 'Loading more…';
  return empty ? undefined : 'You’ve reached the end.';
}

export function ContentListPage() {
  const restored = useRestoredListPlace();
  const auth = useAuth();
  const privateWork = !auth.authenticated ? 'none' : auth.role === 'editor' ? 'all' : 'own';
  const deleted = (useLocation().state as { deleted?: DeletedArticle } | null)?.deleted;
  const [categories, setCategories] = useState<CategoryEntry[]>([]);
  const [badgeOptions, setBadgeOptions] = useState<BadgeEntry[]>([]);
  // The filters live in the address, so that it can be shared and Back and Forward move between views.
  const [params, setParams] = useSearchParams();
  const search = params.toString();
  const filters = useMemo(() => filtersFromSearch(new URLSearchParams(search)), [search]);
  const [badgeInput, setBadgeInput] = useState(restored?.badgeInput ?? '');
  const list = useContentList(filters, restored);
  const cards = useKeepListPlace({ badgeInput, items: list.items, cursor: list.cursor }, restored);
  useDocumentTitle();

  useEffect(() => {
    Promise.all([fetchCategories(), fetchBadges()]).then(
      ([categoryEntries, badgeEntries]) => {
        setCategories(categoryEntries);
        setBadgeOptions(badgeEntries);
      },
      // Without option lists the filters still work; the selects and suggestions stay empty.
      () => undefined,
    );
  }, []);

  const empty = list.items.length === 0;
  const line = statusText(list.loading, list.failure !== undefined, list.cursor, empty);
  // A chosen filter is a view of its own; typing a search replaces the entry rather than adding one per pause.
  const change = (patch: Partial<ListFilters>, replace = false) =>
    setParams(searchOfFilters({ ...filters, ...patch }), { replace });
  // A first page that failed is reported above the list; a further one at its end, where the reader is.
  const failureAtEnd = list.failure !== undefined && !empty;
  return (
    <section className="content-page">
      <div className="page-heading">
        <h1 className="visually-hidden">All content</h1>
        <p className="eyebrow">$ cd ~/backlog &amp;&amp; ls</p>
      </div>
      {deleted && <DeletedNotice key={deleted.id} deleted={deleted} />}
      <SearchField value={filters.query} onSearch={(query) => change({ query }, true)} />
      {filters.query.trim() && (
        <p className="search-summary">
          Results for <q>{filters.query.trim()}</q>
        </p>
      )}
      <FilterBar
        categories={categories}
        badgeOptions={badgeOptions}
        category={filters.category}
        status={filters.status}
        privateWork={privateWork}
        badges={filters.badges}
        badgeInput={badgeInput}
        onCategoryChange={(category) => change({ category })}
        onStatusChange={(status) => change({ status })}
        onBadgesChange={(badges) => change({ badges })}
        onBadgeInputChange={setBadgeInput}
      />
      {list.failure && !failureAtEnd && <ErrorNotice failure={list.failure} onRetry={list.retry} busy={list.loading} />}
      {!list.loading && !list.failure && empty &&
        (isFiltered(filters) ? (
          <div className="card empty-state">
            <h2>No matches</h2>
            <p className="muted">No article matches this search and these filters.</p>
          </div>
        ) : (
          <div className="card empty-state">
            <h2>No content yet</h2>
            <p className="muted">There is nothing published here yet.</p>
          </div>
        ))}
      <div className="content-grid" ref={cards}>
        {/* Pages can overlap when the store re-sorts between requests, so slugs may repeat. */}
        {list.items.map((item, index) => (
          <ContentCard key={index} item={item} />
        ))}
      </div>
      {list.failure && failureAtEnd && <ErrorNotice failure={list.failure} onRetry={list.retry} busy={list.loading} />}
      <div className="list-status" aria-live="polite" ref={list.sentinel}>
        {line && <p className="muted">{line}</p>}
      </div>
    </section>
  );
}
