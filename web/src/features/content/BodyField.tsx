import { useEffect, useId, useRef, useState, type KeyboardEvent } from 'react';
import { ErrorNotice } from '../../components/ErrorNotice';
import { fetchPreview } from '../../lib/api';
import { describeFailure, type Failure } from '../../lib/messages';
import { ArticleBody } from './ArticleBody';
import './BodyField.css';

type Tab = 'write' | 'preview';
const tabs: ReadonlyArray<{ tab: Tab; label: string }> = [
  { tab: 'write', label: 'Write' },
  { tab: 'preview', label: 'Preview' },
];

interface BodyFieldProps {
  value: string;
  onChange(value: string): void;
}

interface PreviewState {
  html?: string;
  failure?: Failure;
}

/**
 * The body's field with Write and Preview tabs. The preview is the server's rendering of what is
 * written, asked for each time the tab opens, so it shows exactly what readers will get. The
 * tabs follow the keyboard pattern of a tab list: arrows, Home and End move between them.
 */
export function BodyField({ value, onChange }: BodyFieldProps) {
  const id = useId();
  const [shown, setShown] = useState<Tab>('write');
  const [preview, setPreview] = useState<PreviewState>({});
  const tabButtons = useRef<Record<Tab, HTMLButtonElement | null>>({ write: null, preview: null });

  useEffect(() => {
    if (shown !== 'preview') return;
    let live = true;
    setPreview({});
    fetchPreview(value).then(
      (html) => live && setPreview({ html }),
      (caught: unknown) => live && setPreview({ failure: describeFailure(caught, 'Unable to show a preview.') }),
    );
    return () => {
      live = false;
    };
  }, [shown, value]);

  const select = (tab: Tab) => {
    setShown(tab);
    tabButtons.current[tab]?.focus();
  };
  const onKeyDown = (event: KeyboardEvent) => {
    const at = tabs.findIndex((entry) => entry.tab === shown);
    const next: Record<string, number> = {
      ArrowRight: (at + 1) % tabs.length,
      ArrowLeft: (at + tabs.length - 1) % tabs.length,
      Home: 0,
      End: tabs.length - 1,
    };
    if (!(event.key in next)) return;
    event.preventDefault();
    select(tabs[next[event.key]].tab);
  };

  return (
    <div className="body-field">
      <div className="body-field-head">
        <span id={`${id}-label`}>Body</span>
        <div role="tablist" aria-label="Write or preview" className="body-tabs" onKeyDown={onKeyDown}>
          {tabs.map(({ tab, label }) => (
            <button
              key={tab}
              ref={(button) => {
                tabButtons.current[tab] = button;
              }}
              type="button"
              role="tab"
              id={`${id}-${tab}-tab`}
              aria-selected={shown === tab}
              aria-controls={`${id}-${tab}`}
              tabIndex={shown === tab ? 0 : -1}
              className="body-tab"
              onClick={() => setShown(tab)}
            >
              {label}
            </button>
          ))}
        </div>
      </div>
      <div role="tabpanel" id={`${id}-write`} aria-labelledby={`${id}-write-tab`} hidden={shown !== 'write'}>
        <textarea rows={12} dir="auto" aria-labelledby={`${id}-label`} value={value} onChange={(event) => onChange(event.target.value)} />
      </div>
      <div role="tabpanel" id={`${id}-preview`} aria-labelledby={`${id}-preview-tab`} hidden={shown !== 'preview'} className="body-preview">
        {shown === 'preview' &&
          (preview.failure ? (
            <ErrorNotice failure={preview.failure} />
          ) : preview.html === undefined ? (
            <p className="muted">Rendering the preview…</p>
          ) : (
            <ArticleBody html={preview.html} text={value} />
          ))}
      </div>
    </div>
  );
}
