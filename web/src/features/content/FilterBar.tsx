import { BadgeInput } from '../../components/BadgeInput';
import type { BadgeEntry, CategoryEntry } from '../../lib/content';

interface FilterBarProps {
  categories: readonly CategoryEntry[];
  badgeOptions: readonly BadgeEntry[];
  category: string;
  status: string;
  badges: readonly string[];
  badgeInput: string;
  onCategoryChange(category: string): void;
  onStatusChange(status: string): void;
  onBadgesChange(badges: string[]): void;
  onBadgeInputChange(text: string): void;
}

const statusOptions = [
  ['', 'All statuses'],
  ['published', 'Published'],
  ['draft', 'Draft'],
  ['review', 'Review'],
  ['archived', 'Archived'],
] as const;

/** The list's filters; the list page keeps them in the address. */
export function FilterBar(props: FilterBarProps) {
  return (
    <section className="filters" aria-label="Content filters">
      <label className="status-filter">
        Status
        <select value={props.status} onChange={(event) => props.onStatusChange(event.target.value)}>
          {statusOptions.map(([value, text]) => (
            <option key={value} value={value}>
              {text}
            </option>
          ))}
        </select>
      </label>
      <label className="category-filter">
        Category
        <select value={props.category} onChange={(event) => props.onCategoryChange(event.target.value)}>
          <option value="">All categories</option>
          {props.categories.map((entry) => (
            <option key={entry.slug} value={entry.slug}>
              {entry.name}
            </option>
          ))}
        </select>
      </label>
      {/* Tied to the field by id: the box's pill buttons come first and would take a bare label's clicks. */}
      <label className="badge-filter" htmlFor="badge-filter-input">
        Badges
        <BadgeInput
          inputId="badge-filter-input"
          listId="badge-options"
          badges={props.badges}
          suggestions={props.badgeOptions}
          suggestionText
          value={props.badgeInput}
          onValueChange={props.onBadgeInputChange}
          onBadgesChange={props.onBadgesChange}
        />
      </label>
    </section>
  );
}
