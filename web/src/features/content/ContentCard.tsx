import { Link } from 'react-router';
import type { ContentItem } from '../../lib/content';
import { BadgeList } from './BadgeList';
import { byline } from './byline';

/**
 * One article of the list: the whole card is its title's link, one stop for the keyboard. The
 * status shows only where it tells the reader something, which "published" never does.
 */
export function ContentCard({ item }: { item: ContentItem }) {
  return (
    <article className="content-card">
      {item.status !== 'published' && <span className="status">{item.status}</span>}
      <h2>
        <Link className="card-link" to={`/content/${item.id}`}>
          {item.title}
        </Link>
      </h2>
      <p>{item.summary}</p>
      <p className="content-meta">{byline(item)}</p>
      <BadgeList badges={item.badges} />
      <span className="read-link" aria-hidden="true">
        Read more →
      </span>
    </article>
  );
}
