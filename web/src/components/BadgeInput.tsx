import { useRef, useState, type KeyboardEvent, type MouseEvent } from 'react';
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
  /**
   * Whether only a suggested badge may be added (a filter by a badge nothing carries finds
   * nothing): the suggestions matching the text show in the page, and any other badge is refused
   * with a word. Without suggestions (none could be loaded) every badge is taken.
   */
  onlyKnown?: boolean;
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
  onlyKnown = false,
  value,
  onValueChange,
  onBadgesChange,
}: BadgeInputProps) {
  const field = useRef<HTMLInputElement>(null);
  const [refused, setRefused] = useState('');
  const open = suggestions.filter((entry) => !badges.includes(entry.name));
  const checked = onlyKnown && suggestions.length > 0;
  const typed = value.trim().toLowerCase();
  const matching = checked && typed ? open.filter((entry) => entry.name.includes(typed)).slice(0, 6) : [];
  const add = (badge: string) => {
    if (badge && !badges.includes(badge)) onBadgesChange([...badges, badge]);
    setRefused('');
    onValueChange('');
  };
  const addOnEnter = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key !== 'Enter') return;
    event.preventDefault();
    if (checked && typed && !suggestions.some((entry) => entry.name === typed)) {
      setRefused(typed);
      return;
    }
    add(typed);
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
        onChange={(event) => {
          setRefused('');
          onValueChange(event.target.value);
        }}
        onKeyDown={addOnEnter}
      />
      <datalist id={listId}>
        {open.map((entry) => (
          <option key={entry.id} value={entry.name}>
            {suggestionText ? entry.name : null}
          </option>
        ))}
      </datalist>
      {matching.length > 0 && (
        <div className="badge-suggestions" aria-label="Matching badges" role="group">
          {matching.map((entry) => (
            <button type="button" key={entry.id} onClick={() => add(entry.name)}>
              {entry.name}
            </button>
          ))}
        </div>
      )}
      {checked && (
        <p className="badge-refused" role="status">
          {refused && `There is no badge “${refused}”; pick one of the known badges.`}
        </p>
      )}
    </div>
  );
}
