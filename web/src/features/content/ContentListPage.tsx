import { useEffect, useState } from 'react';
import { fetchBadges, fetchCategories } from '../../lib/api';
import type { BadgeEntry, CategoryEntry } from '../../lib/content';
import { ContentCard } from './ContentCard';
import { FilterBar } from './FilterBar';
import { useContentList } from './useContentList';

function statusText(loading: boolean, cursor: string | undefined, empty: boolean): string | undefined {
  if (loading) return 'Loading content…';
  if (cursor !== undefined) return 'Loading more…';
  return empty ? undefined : 'You’ve reached the end.';
}

export function ContentListPage() {
  const [categories, setCategories] = useState<CategoryEntry[]>([]);
  const [badgeOptions, setBadgeOptions] = useState<BadgeEntry[]>([]);
  const [category, setCategory] = useState('');
  const [status, setStatus] = useState('');
  const [badges, setBadges] = useState<string[]>([]);
  const [badgeInput, setBadgeInput] = useState('');
  const list = useContentList(category, status, badges);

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
  const line = statusText(list.loading, list.cursor, empty);
  return (
    <section className="content-page">
      <div className="page-heading">
        <p className="eyebrow">$ cd ~/backlog &amp;&amp; ls</p>
      </div>
      <FilterBar
        categories={categories}
        badgeOptions={badgeOptions}
        category={category}
        status={status}
        badges={badges}
        badgeInput={badgeInput}
        onCategoryChange={setCategory}
        onStatusChange={setStatus}
        onBadgesChange={setBadges}
        onBadgeInputChange={setBadgeInput}
      />
      {list.error && (
        <p className="error" role="alert">
          {list.error}
        </p>
      )}
      {!list.loading && !list.error && empty && (
        <div className="card empty-state">
          <h2>No content yet</h2>
          <p className="muted">There is nothing published here yet.</p>
        </div>
      )}
      <div className="content-grid">
        {/* Pages can overlap when the store re-sorts between requests, so slugs may repeat. */}
        {list.items.map((item, index) => (
          <ContentCard key={index} item={item} />
        ))}
      </div>
      <div className="list-status" aria-live="polite" ref={list.sentinel}>
        {line && <p className="muted">{line}</p>}
      </div>
    </section>
  );
}
