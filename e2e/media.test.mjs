// Images in articles in the browser against the real executable: an author pastes a screenshot
// into the body, gives its alt text, sees it in the preview, saves, and the article shows it
// within the column at phone and desktop widths.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { deflateSync } from 'node:zlib';
import { demoPasswords, demoToken } from './articles.mjs';
import { openPage, screenshot, serverAndBrowserForFile } from './harness.mjs';

const app = serverAndBrowserForFile(demoPasswords);
// A failed load of an expected 404 reply is the browser's report, not the page's fault.
const unexpected = (errors) => errors.filter((e) => !/status of 404/.test(e));

function crc32(bytes) {
  let crc = 0xffffffff;
  for (const byte of bytes) {
    crc ^= byte;
    for (let k = 0; k < 8; k++) crc = (crc >>> 1) ^ (0xedb88320 & -(crc & 1));
  }
  return (crc ^ 0xffffffff) >>> 0;
}

// A real, decodable PNG of one colour, wider than a phone's column.
function png(width, height) {
  const chunk = (type, data) => {
    const out = Buffer.alloc(12 + data.length);
    out.writeUInt32BE(data.length, 0);
    out.write(type, 4, 'latin1');
    data.copy(out, 8);
    out.writeUInt32BE(crc32(out.subarray(4, 8 + data.length)), 8 + data.length);
    return out;
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 2, 0, 0, 0], 8); // 8-bit RGB
  const row = Buffer.concat([Buffer.from([0]), Buffer.alloc(width * 3, 0x5a)]);
  const pixels = deflateSync(Buffer.concat(Array.from({ length: height }, () => row)));
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header),
    chunk('IDAT', pixels),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

test('an author pastes an image, gives its alt text, previews and saves it, and readers see it in the column', async () => {
  const token = await demoToken(app.server);
  const { context, page, errors } = await openPage(app.browser, { viewport: { width: 1280, height: 900 } });
  await context.addInitScript((value) => sessionStorage.setItem('vemra-demo-token', value), token);
  await page.goto(`${app.server.url}/write`);
  await page.getByLabel('Title').fill('Reading the dashboard');
  const body = page.getByLabel('Body', { exact: true });
  await body.fill('The panel:\n\n');
  page.once('dialog', (dialog) => dialog.accept('The request panel, all green'));
  const bytes = [...png(900, 300)];
  await body.evaluate((field, data) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([new Uint8Array(data)], 'panel.png', { type: 'image/png' }));
    field.dispatchEvent(new ClipboardEvent('paste', { clipboardData: transfer, bubbles: true, cancelable: true }));
  }, bytes);
  await body.evaluate((field) => new Promise((resolve) => {
    const check = () => (field.value.includes('](/media/') ? resolve() : setTimeout(check, 50));
    check();
  }));
  const written = await body.inputValue();
  assert.match(written, /^The panel:\n\n!\[The request panel, all green\]\(\/media\/[0-9a-f]{64}\.png\)$/);

  await page.getByRole('tab', { name: 'Preview' }).click();
  const previewed = page.locator('.body-preview img[alt="The request panel, all green"]');
  await previewed.waitFor();
  await page.waitForFunction(() => document.querySelector('.body-preview img')?.complete);
  assert.equal(await previewed.evaluate((img) => img.naturalWidth), 900);
  assert.equal(await page.getByText(/no alt text/).count(), 0);

  await page.getByRole('button', { name: 'Save article' }).click();
  await page.waitForURL(/\/content\/reading-the-dashboard/);
  const url = page.url();
  for (const width of [375, 1280]) {
    await page.setViewportSize({ width, height: 900 });
    await page.goto(url);
    const image = page.locator('.article-body img[alt="The request panel, all green"]');
    await image.waitFor();
    await page.waitForFunction(() => document.querySelector('.article-body img')?.complete);
    const fit = await image.evaluate((img) => ({
      loaded: img.naturalWidth,
      shown: img.getBoundingClientRect().width,
      column: img.closest('.article-body').getBoundingClientRect().width,
    }));
    assert.equal(fit.loaded, 900, `loaded at ${width}`);
    assert.ok(fit.shown <= fit.column + 0.5, `within the column at ${width}: ${JSON.stringify(fit)}`);
    await screenshot(page, `article-image-${width}`);
  }
  assert.deepEqual(unexpected(errors), []);
  await context.close();
});
