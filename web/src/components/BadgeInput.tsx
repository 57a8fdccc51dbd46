import { useRef, type KeyboardEvent, type MouseEvent } from 'react';
import type { BadgeEntry } from '../lib/content';

interface BadgeInputProps {
  /** Id of the text field, for the label that names the box. */
  inputId: string;
  /** Id of the suggestion list. */
  listId: string;
  badges: readonly string[];
  suggestions: readonly BadgeEntry[];
  /** Whether each suggestion also shows its name as the option's text. */
  suggestionText?: boolean;
  value: string;
  onValueChange(value: string): void;
  onBadgesChange(badges: string[]): void;
}

/**
 * A box of removable badge pills with a field that adds one badge per Enter: trimmed, lower
 * case, and only once. The field empties on every Enter.
 */
export function BadgeInput({
  inputId,
  listId,
  badges,
  suggestions,
  suggestionText = false,
  value,
  onValueChange,
  onBadgesChange,
}: BadgeInputProps) {
  const field = useRef<HTMLInputElement>(null);
  const addOnEnter = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key !== 'Enter') return;
    event.preventDefault();
    const badge = value.trim().toLowerCase();
    if (badge && !badges.includes(badge)) onBadgesChange([...badges, badge]);
    onValueChange('');
  };

  // The removed pill's button goes away with it: the focus moves on to the next pill, or to the
  // field after the last one, instead of falling back to the page.
  const remove = (badge: string, event: MouseEvent<HTMLButtonElement>) => {
    const pill = event.currentTarget.closest('.filter-pill');
    const next = pill?.nextElementSibling?.querySelector('button') ?? field.current;
    next?.focus();
    onBadgesChange(badges.filter((other) => other !== badge));
  };
  return (
    <div className="badge-input">
      {badges.map((badge) => (
        <span className="filter-pill" key={badge}>
          {badge}
          <button type="button" aria-label={`Remove ${badge}`} onClick={(event) => remove(badge, event)}>
            ×
          </button>
        </span>
      ))}
      <input
        ref={field}
        id={inputId}
        list={listId}
        placeholder="Type a badge and press Enter"
        value={value}
        onChange={(event) => onValueChange(event.target.value)}
        onKeyDown={addOnEnter}
      />
      <datalist id={listId}>
        {suggestions
          .filter((entry) => !badges.includes(entry.name))
          .map((entry) => (
            <option key={entry.id} value={entry.name}>
              {suggestionText ? entry.name : null}
            </option>
          ))}
      </datalist>
    </div>
  );
}
