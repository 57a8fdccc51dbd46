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
  /**
   * Whose unpublished work the reader may see: nobody's (an anonymous reader, for whom those
   * statuses could only ever list nothing), their own (an author), or everyone's (an editor).
   */
  privateWork: 'none' | 'own' | 'all';
}

/** The status filter's choices for a reader who sees `privateWork`. */
export function statusOptions(privateWork: FilterBarProps['privateWork']): [string, string][] {
  const unpublished: [string, string][] =
    privateWork === 'none'
      ? []
      : [
          ['draft', privateWork === 'own' ? 'My drafts' : 'Draft'],
          ['review', 'Review'],
        ];
  return [['', 'All statuses'], ['published', 'Published'], ...unpublished, ['archived', 'Archived']];
}

/** The list's filters; the list page keeps them in the address. */
export function FilterBar(props: FilterBarProps) {
  return (
    <section className="filters" aria-label="Content filters">
      <label className="status-filter">
        Status
        <select value={props.status} onChange={(event) => props.onStatusChange(event.target.value)}>
          {statusOptions(props.privateWork).map(([value, text]) => (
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
