// Where the reader was on the list, per history entry, so that Back returns to the same cards and
// scroll position instead of the first page (the filters are in the address). Kept for the page
// load: a reload starts afresh.
import { createContext, useContext, useState, type ReactNode } from 'react';
import type { LoadedList } from './useContentList';

export interface ListPlace extends LoadedList {
  badgeInput: string;
  scrollY: number;
  /** The card link that had the focus, found again by its address. */
  focusedLink?: string;
}

export class ListPlaces {
  // Enough for a long session of going back and forth; the oldest entries go first.
  static readonly kept = 20;
  private readonly places = new Map<string, ListPlace>();

  remember(historyKey: string, place: ListPlace): void {
    this.places.delete(historyKey);
    this.places.set(historyKey, place);
    if (this.places.size > ListPlaces.kept) this.places.delete(this.places.keys().next().value as string);
  }

  find(historyKey: string): ListPlace | undefined {
    return this.places.get(historyKey);
  }
}

const ListPlacesContext = createContext<ListPlaces | null>(null);

/** Holds the list's places for everything inside; without it the list always starts afresh. */
export function ListPlacesProvider({ children }: { children: ReactNode }) {
  const [places] = useState(() => new ListPlaces());
  return <ListPlacesContext value={places}>{children}</ListPlacesContext>;
}

export function useListPlaces(): ListPlaces | null {
  return useContext(ListPlacesContext);
}
