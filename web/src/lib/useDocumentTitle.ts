import { useEffect } from 'react';

/** The site's own title, as the page document carries it for every page but an article's. */
export const siteTitle = "Zadu's backlog";

/** Sets the document's title for as long as the page shows: `title`, or the site's own when there is none. */
export function useDocumentTitle(title?: string): void {
  useEffect(() => {
    document.title = title || siteTitle;
  }, [title]);
}
