import { useEffect, useRef, useState } from 'react';

/** Long enough for the server's limit of 200 bytes in plain text; longer searches are refused there. */
const maxLength = 200;
/** How long typing must pause before the list follows it. */
export const searchDelayMs = 300;

interface SearchFieldProps {
  /** The search the list shows now. */
  value: string;
  /** Called once typing pauses, and at once on clearing. */
  onSearch(text: string): void;
}

/** The list's search box: it follows typing after a pause and has a button that clears it. */
export function SearchField({ value, onSearch }: SearchFieldProps) {
  const [text, setText] = useState(value);
  // A search set from elsewhere (Back, Forward, a pasted address) replaces what the box holds.
  const [shown, setShown] = useState(value);
  if (value !== shown) {
    setShown(value);
    setText(value);
  }
  const latestSearch = useRef(onSearch);
  useEffect(() => {
    latestSearch.current = onSearch;
  }, [onSearch]);
  useEffect(() => {
    if (text === value) return undefined;
    const timer = setTimeout(() => latestSearch.current(text), searchDelayMs);
    return () => clearTimeout(timer);
  }, [text, value]);
  const input = useRef<HTMLInputElement>(null);

  return (
    <div className="search-field" role="search">
      <label htmlFor="content-search">Search</label>
      <div className="search-box">
        <input
          id="content-search"
          ref={input}
          type="search"
          value={text}
          maxLength={maxLength}
          placeholder="Words in titles, text or badges"
          onChange={(event) => setText(event.target.value)}
        />
        {text && (
          <button
            type="button"
            className="search-clear"
            aria-label="Clear search"
            onClick={() => {
              setText('');
              latestSearch.current('');
              input.current?.focus();
            }}
          >
            ×
          </button>
        )}
      </div>
    </div>
  );
}
