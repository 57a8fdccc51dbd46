import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { StrictMode } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { ArticleBody } from './ArticleBody';

describe('ArticleBody', () => {
  it('gives each code block one Copy button that copies its text', async () => {
    const user = userEvent.setup();
    const writeText = vi.spyOn(navigator.clipboard, 'writeText').mockResolvedValue();
    const html = '<p>a</p><pre><code>ls -l\n</code></pre><table><tr><td>1</td></tr></table>';
    render(
      <StrictMode>
        <ArticleBody html={html} text="" />
      </StrictMode>,
    );
    const copy = screen.getByRole('button', { name: 'Copy' });
    await user.click(copy);
    expect(writeText).toHaveBeenCalledWith('ls -l\n');
    expect(copy).toHaveTextContent('Copied');
    // Blocks that scroll sideways can be reached and scrolled by keyboard.
    expect(document.querySelector('pre')?.tabIndex).toBe(0);
    expect(document.querySelector('table')?.tabIndex).toBe(0);
  });

  it('shows a body without its HTML as the text it is', () => {
    render(<ArticleBody text="<b>not markup</b>" />);
    expect(screen.getByText('<b>not markup</b>')).toBeInTheDocument();
    expect(document.querySelector('b')).toBeNull();
  });
});
