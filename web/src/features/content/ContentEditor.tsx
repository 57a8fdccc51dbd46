import { useRef, type FormEvent } from 'react';
import { BadgeInput } from '../../components/BadgeInput';
import type { BadgeEntry, ContentDraft } from '../../lib/content';
import { instantOf, localInput } from '../../lib/publicationTime';
import { useFocusOnMount } from '../../lib/useFocusOnMount';
import { BodyField } from './BodyField';

interface ContentEditorProps {
  /** The form's heading and its submit button's label. */
  heading: string;
  submitLabel: string;
  draft: ContentDraft;
  onDraftChange(change: Partial<ContentDraft>): void;
  badgeOptions: readonly BadgeEntry[];
  badgeField: string;
  onBadgeFieldChange(text: string): void;
  saving: boolean;
  onSave(): void;
  onCancel(): void;
}

/**
 * The edit form, for an existing article and a new one. It holds no state: the page keeps the
 * draft and the badge field, so that Cancel followed by Edit shows what was typed.
 */
export function ContentEditor(props: ContentEditorProps) {
  const { draft, onDraftChange } = props;
  const titleField = useRef<HTMLInputElement>(null);
  // Edit was pressed: the form's first field is where the work starts.
  useFocusOnMount(titleField, true);
  const submit = (event: FormEvent<HTMLFormElement>) => {
    event.preventDefault();
    props.onSave();
  };
  return (
    <form className="editor" onSubmit={submit} aria-labelledby="editor-heading">
      <h1 id="editor-heading">{props.heading}</h1>
      <label>
        Title
        <input ref={titleField} dir="auto" value={draft.title} onChange={(event) => onDraftChange({ title: event.target.value })} />
      </label>
      <label>
        Summary
        <textarea rows={3} dir="auto" value={draft.summary} onChange={(event) => onDraftChange({ summary: event.target.value })} />
      </label>
      <BodyField value={draft.body} onChange={(body) => onDraftChange({ body })} />
      {/* A status the select does not offer (such as "review") stays in the draft until one is picked. */}
      <label>
        Status
        <select value={draft.status} onChange={(event) => onDraftChange({ status: event.target.value })}>
          <option value="draft">Draft</option>
          <option value="published">Published</option>
          <option value="archived">Archived</option>
        </select>
      </label>
      {draft.status === 'published' && (
        <label>
          Publication time
          <input
            type="datetime-local"
            value={localInput(draft.publishedAt)}
            onChange={(event) => onDraftChange({ publishedAt: instantOf(event.target.value) })}
          />
        </label>
      )}
      <label htmlFor="editor-badge-input">
        Badges
        <BadgeInput
          inputId="editor-badge-input"
          listId="detail-badge-options"
          badges={draft.badges}
          suggestions={props.badgeOptions}
          value={props.badgeField}
          onValueChange={props.onBadgeFieldChange}
          onBadgesChange={(badges) => onDraftChange({ badges })}
        />
      </label>
      <div className="actions">
        <button type="submit" className="primary-button" disabled={props.saving}>
          {props.saving ? 'Saving…' : props.submitLabel}
        </button>
        <button type="button" className="secondary-button" onClick={props.onCancel}>
          Cancel
        </button>
      </div>
    </form>
  );
}
