import { useEffect, useId, useRef, useState, type ClipboardEvent, type DragEvent, type KeyboardEvent } from 'react';
import { ErrorNotice } from '../../components/ErrorNotice';
import { fetchPreview, uploadImage } from '../../lib/api';
import { describeFailure, type Failure } from '../../lib/messages';
import { ArticleBody } from './ArticleBody';
import { imageFiles, imageMarkdown, imagesWithoutAlt } from './imageMarkdown';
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

const acceptedImages = 'image/png,image/jpeg,image/gif,image/webp';
const altQuestion = 'Alt text: what the image shows, for readers who cannot see it';

interface UploadState {
  busy?: boolean;
  failure?: Failure;
}

interface PreviewState {
  html?: string;
  failure?: Failure;
}

/**
 * The body's field with Write and Preview tabs. The preview is the server's rendering of what is
 * written, asked for each time the tab opens, so it shows exactly what readers will get. The
 * tabs follow the keyboard pattern of a tab list: arrows, Home and End move between them. An
 * image chosen with the Image button, pasted or dropped is uploaded and its Markdown inserted at
 * the cursor with the alt text the author gives; the preview flags images left without one.
 */
export function BodyField({ value, onChange }: BodyFieldProps) {
  const id = useId();
  const [shown, setShown] = useState<Tab>('write');
  const [preview, setPreview] = useState<PreviewState>({});
  const tabButtons = useRef<Record<Tab, HTMLButtonElement | null>>({ write: null, preview: null });
  const [upload, setUpload] = useState<UploadState>({});
  const textarea = useRef<HTMLTextAreaElement>(null);
  const fileInput = useRef<HTMLInputElement>(null);
  // The text as it is when an upload ends, which may be later than the render that began it.
  const latest = useRef(value);
  latest.current = value;

  const insertImages = async (files: File[]) => {
    for (const file of files) {
      setUpload({ busy: true });
      try {
        const image = await uploadImage(file);
        const alt = window.prompt(altQuestion, '') ?? '';
        const text = latest.current;
        const at = textarea.current?.selectionEnd ?? text.length;
        const inserted = imageMarkdown(alt, image.url);
        onChange(text.slice(0, at) + inserted + text.slice(at));
        setUpload({});
      } catch (caught: unknown) {
        setUpload({ failure: describeFailure(caught, 'Unable to upload the image.') });
        return;
      }
    }
  };
  const onPaste = (event: ClipboardEvent) => {
    const files = imageFiles(event.clipboardData?.files);
    if (files.length === 0) return;
    event.preventDefault();
    void insertImages(files);
  };
  const onDrop = (event: DragEvent) => {
    const files = imageFiles(event.dataTransfer?.files);
    if (files.length === 0) return;
    event.preventDefault();
    void insertImages(files);
  };
  const missingAlt = preview.html === undefined ? 0 : imagesWithoutAlt(preview.html);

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
        <button type="button" className="body-tab" disabled={upload.busy} onClick={() => fileInput.current?.click()}>
          Image
        </button>
        <input
          ref={fileInput}
          type="file"
          accept={acceptedImages}
          hidden
          aria-label="Image file"
          onChange={(event) => {
            void insertImages(imageFiles(event.target.files));
            event.target.value = '';
          }}
        />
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
        <textarea
          ref={textarea}
          rows={12}
          dir="auto"
          aria-labelledby={`${id}-label`}
          value={value}
          onChange={(event) => onChange(event.target.value)}
          onPaste={onPaste}
          onDrop={onDrop}
        />
        {upload.busy && (
          <p role="status" className="muted">
            Uploading the image…
          </p>
        )}
        {upload.failure && <ErrorNotice failure={upload.failure} />}
      </div>
      <div role="tabpanel" id={`${id}-preview`} aria-labelledby={`${id}-preview-tab`} hidden={shown !== 'preview'} className="body-preview">
        {shown === 'preview' &&
          (preview.failure ? (
            <ErrorNotice failure={preview.failure} />
          ) : preview.html === undefined ? (
            <p className="muted">Rendering the preview…</p>
          ) : (
            <>
              {missingAlt > 0 && (
                <p role="alert" className="body-alt-missing">
                  {missingAlt === 1 ? 'An image has' : `${missingAlt} images have`} no alt text: readers who cannot see it learn nothing of it.
                </p>
              )}
              <ArticleBody html={preview.html} text={value} />
            </>
          ))}
      </div>
    </div>
  );
}
