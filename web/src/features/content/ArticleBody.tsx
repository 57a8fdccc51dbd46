import { useEffect, useRef } from 'react';
import './ArticleBody.css';

interface ArticleBodyProps {
  /** The body as the server renders it, safe by construction; absent: `text` shows as written. */
  html?: string;
  text: string;
}

/** Gives each code block a Copy button and makes blocks that scroll reachable by keyboard. */
function enhance(root: HTMLElement): void {
  for (const pre of Array.from(root.querySelectorAll('pre'))) {
    if (pre.parentElement?.classList.contains('code-block')) continue;
    pre.tabIndex = 0;
    const block = document.createElement('div');
    block.className = 'code-block';
    pre.replaceWith(block);
    const button = document.createElement('button');
    button.type = 'button';
    button.className = 'copy-button';
    button.textContent = 'Copy';
    button.addEventListener('click', () => {
      void navigator.clipboard?.writeText(pre.textContent ?? '').then(
        () => (button.textContent = 'Copied'),
        () => (button.textContent = 'Copy failed'),
      );
    });
    block.append(button, pre);
  }
  for (const table of Array.from(root.querySelectorAll('table'))) table.tabIndex = 0;
}

/** An article's body: the server's HTML with its code blocks' buttons, or plain text. */
export function ArticleBody({ html, text }: ArticleBodyProps) {
  const body = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (body.current && html !== undefined) enhance(body.current);
  }, [html]);
  if (html === undefined) {
    return (
      <div className="body-copy plain-body" dir="auto">
        {text}
      </div>
    );
  }
  // The server's renderer leaves out raw HTML and unsafe addresses and escapes every text.
  return <div ref={body} className="body-copy article-body" dir="auto" dangerouslySetInnerHTML={{ __html: html }} />;
}
