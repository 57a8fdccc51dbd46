import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState } from 'react';
import { describe, expect, it } from 'vitest';
import { fakeApi, json, text } from '../../testing/fakeApi';
import { BodyField } from './BodyField';

function Field({ initial }: { initial: string }) {
  const [value, setValue] = useState(initial);
  return <BodyField value={value} onChange={setValue} />;
}

describe('BodyField', () => {
  it('previews what is written through the server, and writes on where it was left', async () => {
    const api = fakeApi({
      'POST /api/preview': async (request) => {
        const { body } = (await request.json()) as { body: string };
        return json({ html: `<h2 id="x">${body.length} bytes</h2><pre><code>ls</code></pre>` });
      },
    });
    const user = userEvent.setup();
    render(<Field initial="## x" />);
    await user.type(screen.getByLabelText('Body'), '!');
    await user.click(screen.getByRole('tab', { name: 'Preview' }));
    expect(await screen.findByRole('heading', { level: 2, name: '5 bytes' })).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Copy' })).toBeInTheDocument();
    expect(api.calls.map(([, init]) => init?.body)).toEqual(['{"body":"## x!"}']);
    expect(screen.getByLabelText('Body')).not.toBeVisible();

    await user.click(screen.getByRole('tab', { name: 'Write' }));
    expect(screen.getByLabelText('Body')).toHaveValue('## x!');
    expect(screen.getByRole('tab', { name: 'Write' })).toHaveAttribute('aria-selected', 'true');
  });

  it('moves between the tabs with the arrow keys, Home and End, one tab stop in all', async () => {
    fakeApi({ 'POST /api/preview': () => json({ html: '<p>x</p>' }) });
    const user = userEvent.setup();
    render(<Field initial="x" />);
    const write = screen.getByRole('tab', { name: 'Write' });
    const preview = screen.getByRole('tab', { name: 'Preview' });
    expect([write.tabIndex, preview.tabIndex]).toEqual([0, -1]);
    write.focus();
    const steps: Array<[string, HTMLElement]> = [
      ['{ArrowRight}', preview],
      ['{ArrowRight}', write],
      ['{ArrowLeft}', preview],
      ['{Home}', write],
      ['{End}', preview],
    ];
    for (const [key, selected] of steps) {
      await user.keyboard(key);
      expect(selected).toHaveFocus();
      expect(selected).toHaveAttribute('aria-selected', 'true');
      expect(selected.tabIndex).toBe(0);
    }
    expect(await screen.findByText('x', { selector: '.article-body p' })).toBeInTheDocument();
  });

  it('says why there is no preview', async () => {
    fakeApi({ 'POST /api/preview': () => text('{"error":"authentication required"}', 401) });
    const user = userEvent.setup();
    render(<Field initial="x" />);
    await user.click(screen.getByRole('tab', { name: 'Preview' }));
    expect(await screen.findByRole('alert')).toBeInTheDocument();
  });
});
