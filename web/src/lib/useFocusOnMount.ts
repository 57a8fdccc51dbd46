import { useEffect, type RefObject } from 'react';

/**
 * Moves the focus to the element once it appears, when `wanted`: after a view swaps in, a
 * keyboard or screen-reader user would otherwise be left on the page's body with no sign of it.
 */
export function useFocusOnMount(element: RefObject<HTMLElement | null>, wanted: boolean): void {
  useEffect(() => {
    if (wanted) element.current?.focus();
  }, [element, wanted]);
}
