// The article the server put into the page it sent (an article's page carries its JSON and entity
// tag in a data element), so that the first view shows it at once instead of loading it again.
import { toContentItem, type ContentItem } from './content';

const elementId = 'article-data';

/**
 * The page's article when it is the one called `slug`, once: the element is removed, so that a
 * later visit to the article loads what is current.
 */
export function takePageArticle(slug: string): ContentItem | undefined {
  const element = document.getElementById(elementId);
  if (!element) return undefined;
  let item: ContentItem;
  try {
    item = toContentItem(JSON.parse(element.textContent ?? ''));
  } catch {
    element.remove();
    return undefined;
  }
  if (item.id !== slug) return undefined;
  element.remove();
  const etag = element.getAttribute('data-etag');
  return etag ? { ...item, etag } : item;
}
