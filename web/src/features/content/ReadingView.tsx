import type { ContentItem } from '../../lib/content';
import { BadgeList } from './BadgeList';
import { byline } from './byline';

interface ReadingViewProps {
  item: ContentItem;
  /** Whether the Edit button shows; the owner rule itself is the server's. */
  editable: boolean;
  onEdit(): void;
}

export function ReadingView({ item, editable, onEdit }: ReadingViewProps) {
  return (
    <>
      <div className="detail-heading">
        <span className="status">{item.status}</span>
        <h1>{item.title}</h1>
        <p className="muted">{item.summary}</p>
        <p className="muted">{byline(item)}</p>
        <BadgeList badges={item.badges} />
        {editable && (
          <button type="button" className="primary-button edit-button" onClick={onEdit}>
            Edit
          </button>
        )}
      </div>
      {/* Plain text: the body's markup is never interpreted. */}
      <div className="body-copy">{item.body}</div>
    </>
  );
}
