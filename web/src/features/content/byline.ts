import type { ContentItem } from '../../lib/content';

/**
 * "by <author>", and the local publication date when there is one. An empty author stays empty:
 * "unknown" stands only for a record that carries no author at all.
 */
export function byline(item: ContentItem): string {
  const author = `by ${item.author ?? 'unknown'}`;
  if (!item.publishedAt) return author;
  return `${author} · published ${new Date(item.publishedAt).toLocaleDateString()}`;
}
