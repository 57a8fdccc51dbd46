import { useEffect, useState } from 'react';
import { ErrorNotice } from '../../components/ErrorNotice';
import { fetchBadges, fetchCategories } from '../../lib/api';
import type { BadgeEntry, CategoryEntry } from '../../lib/content';
import { ContentCard } from './ContentCard';
import { FilterBar } from './FilterBar';
import { noFilters, type ListFilters } from './listFilters';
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
  const [categories, setCategories] = useState<CategoryEntry[]>([]);
  const [badgeOptions, setBadgeOptions] = useState<BadgeEntry[]>([]);
  const [filters, setFilters] = useState<ListFilters>(restored?.filters ?? noFilters);
  const [badgeInput, setBadgeInput] = useState(restored?.badgeInput ?? '');
  const list = useContentList(filters, restored);
  const cards = useKeepListPlace({ filters, badgeInput, items: list.items, cursor: list.cursor }, restored);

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
  const change = (patch: Partial<ListFilters>) => setFilters((current) => ({ ...current, ...patch }));
  // A first page that failed is reported above the list; a further one at its end, where the reader is.
  const failureAtEnd = list.failure !== undefined && !empty;
  return (
    <section className="content-page">
      <div className="page-heading">
        <h1 className="visually-hidden">All content</h1>
        <p className="eyebrow">$ cd ~/backlog &amp;&amp; ls</p>
      </div>
      <FilterBar
        categories={categories}
        badgeOptions={badgeOptions}
        category={filters.category}
        status={filters.status}
        badges={filters.badges}
        badgeInput={badgeInput}
        onCategoryChange={(category) => change({ category })}
        onStatusChange={(status) => change({ status })}
        onBadgesChange={(badges) => change({ badges })}
        onBadgeInputChange={setBadgeInput}
      />
      {list.failure && !failureAtEnd && <ErrorNotice failure={list.failure} onRetry={list.retry} busy={list.loading} />}
      {!list.loading && !list.failure && empty && (
        <div className="card empty-state">
          <h2>No content yet</h2>
          <p className="muted">There is nothing published here yet.</p>
        </div>
      )}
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
