import { Link } from 'react-router';
import type { ContentItem } from '../../lib/content';
import { BadgeList } from './BadgeList';
import { byline } from './byline';

export function ContentCard({ item }: { item: ContentItem }) {
  const address = `/content/${item.id}`;
  return (
    <article className="content-card">
      <span className="status">{item.status}</span>
      <h2>
        <Link to={address}>{item.title}</Link>
      </h2>
      <p>{item.summary}</p>
      <p className="content-meta">{byline(item)}</p>
      <BadgeList badges={item.badges} />
      <Link className="read-link" to={address}>
        Read more <span aria-hidden="true">→</span>
      </Link>
    </article>
  );
}
