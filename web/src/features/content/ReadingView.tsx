import { useRef } from 'react';
import type { ContentItem } from '../../lib/content';
import { useFocusOnMount } from '../../lib/useFocusOnMount';
import { ArticleBody } from './ArticleBody';
import { BadgeList } from './BadgeList';
import { byline } from './byline';

/** Where the focus goes when the view appears: the title (arrival, a save) or Edit (Cancel). */
export type ReadingFocus = 'heading' | 'edit';

interface ReadingViewProps {
  item: ContentItem;
  /** Whether the Edit and Delete buttons show; the owner rule itself is the server's. */
  editable: boolean;
  onEdit(): void;
  onDelete(): void;
  /** A delete is under way: its button waits. */
  deleting?: boolean;
  focus?: ReadingFocus;
}

export function ReadingView({ item, editable, onEdit, onDelete, deleting = false, focus }: ReadingViewProps) {
  const heading = useRef<HTMLHeadingElement>(null);
  const editButton = useRef<HTMLButtonElement>(null);
  useFocusOnMount(heading, focus === 'heading' || (focus === 'edit' && !editable));
  useFocusOnMount(editButton, focus === 'edit');
  return (
    <>
      <div className="detail-heading">
        <span className="status">{item.status}</span>
        <h1 ref={heading} tabIndex={-1} dir="auto">
          {item.title}
        </h1>
        <p className="muted" dir="auto">
          {item.summary}
        </p>
        <p className="muted">{byline(item)}</p>
        <BadgeList badges={item.badges} />
        {editable && (
          <div className="detail-actions">
            <button ref={editButton} type="button" className="primary-button edit-button" onClick={onEdit}>
              Edit
            </button>
            <button type="button" className="secondary-button" onClick={onDelete} disabled={deleting}>
              {deleting ? 'Deleting…' : 'Delete'}
            </button>
          </div>
        )}
      </div>
      <ArticleBody html={item.bodyHtml} text={item.body} />
    </>
  );
}
