import { fireEvent, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { fakeApi, json, text } from '../../testing/fakeApi';
import { BodyField } from './BodyField';
import { imageMarkdown } from './imageMarkdown';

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

  describe('images', () => {
    afterEach(() => vi.restoreAllMocks());
    const png = () => new File([new Uint8Array([0x89, 0x50])], 'shot.png', { type: 'image/png' });
    const uploads = () =>
      fakeApi({
        'POST /api/media': (request) =>
          request.headers.get('Content-Type') === 'image/png'
            ? json({ url: '/media/abc.png', width: 640, height: 480, bytes: 2 }, 201)
            : text('{"error":"unsupported media type"}', 415),
        'POST /api/preview': async (request) => {
          const { body } = (await request.json()) as { body: string };
          const alt = /!\[(.*)\]/.exec(body)?.[1] ?? '';
          return json({ html: `<p><img src="/media/abc.png" alt="${alt}" /></p>` });
        },
      });

    it('inserts what is chosen, pasted or dropped at the cursor, with the alt text asked for', async () => {
      const api = uploads();
      const ask = vi.spyOn(window, 'prompt').mockReturnValue('A [diagram]');
      const user = userEvent.setup();
      render(<Field initial="before after" />);
      const body = screen.getByLabelText('Body') as HTMLTextAreaElement;
      body.setSelectionRange(7, 7);
      await user.upload(screen.getByLabelText('Image file'), png());
      const inserted = imageMarkdown('A [diagram]', '/media/abc.png');
      expect(inserted).toBe('![A \\[diagram\\]](/media/abc.png)');
      await vi.waitFor(() => expect(body).toHaveValue(`before ${inserted}after`));

      const events: Array<[string, (target: Element, files: File[]) => void]> = [
        ['paste', (target, files) => fireEvent.paste(target, { clipboardData: { files } })],
        ['drop', (target, files) => fireEvent.drop(target, { dataTransfer: { files } })],
      ];
      for (const [name, send] of events) {
        body.setSelectionRange(0, 0);
        const before = body.value;
        send(body, [png()]);
        await vi.waitFor(() => expect(body, name).toHaveValue(inserted + before));
      }
      expect(ask).toHaveBeenCalledTimes(3);
      expect(api.to('/api/media').map((request) => request.headers.get('Content-Type'))).toEqual(['image/png', 'image/png', 'image/png']);
    });

    it('says why an image was refused and inserts nothing', async () => {
      uploads();
      vi.spyOn(window, 'prompt').mockReturnValue('x');
      render(<Field initial="text" />);
      const body = screen.getByLabelText('Body');
      fireEvent.drop(body, { dataTransfer: { files: [new File(['<svg/>'], 'a.svg', { type: 'image/svg+xml' })] } });
      expect(await screen.findByRole('alert')).toBeInTheDocument();
      expect(body).toHaveValue('text');
    });

    it('flags an image without alt text in the preview, and not one with', async () => {
      uploads();
      const user = userEvent.setup();
      const cases: Array<[string, boolean]> = [
        ['![](/media/abc.png)', true],
        ['![ ](/media/abc.png)', true],
        ['![A diagram](/media/abc.png)', false],
      ];
      for (const [initial, flagged] of cases) {
        const { unmount } = render(<Field initial={initial} />);
        await user.click(screen.getByRole('tab', { name: 'Preview' }));
        await vi.waitFor(() => expect(document.querySelector('.article-body img')).not.toBeNull());
        expect(screen.queryByText(/no alt text/) !== null, initial).toBe(flagged);
        unmount();
      }
    });
  });
});
