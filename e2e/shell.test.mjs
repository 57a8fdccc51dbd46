// The application as a browser loads it: the document, the page shell and the theme switch, all
// served from the executable alone.
import assert from 'node:assert/strict';
import { copyFileSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import { openPage, screenshot, serverAndBrowserForFile, serverBinary, startServer } from './harness.mjs';

const app = serverAndBrowserForFile();

const background = (page) => page.evaluate(() => getComputedStyle(document.body).backgroundColor);
const theme = (page) => page.evaluate(() => document.documentElement.dataset.theme);

test('the shell loads in the dark palette and the theme switch survives a reload', async () => {
  const { context, page, errors } = await openPage(app.browser);
  await page.goto(`${app.server.url}/content`);
  await page.getByRole('link', { name: /Zadu's backlog/ }).waitFor();
  assert.equal(await page.title(), "Zadu's backlog");
  assert.equal(await theme(page), 'dark');
  assert.equal(await background(page), 'rgb(30, 30, 46)');
  await page.locator('.content-card').first().waitFor();
  await screenshot(page, 'shell-dark');

  await page.getByRole('button', { name: 'Switch to light theme' }).click();
  assert.equal(await theme(page), 'light');
  assert.equal(await background(page), 'rgb(239, 241, 245)');
  assert.equal(await page.evaluate(() => localStorage.getItem('zadu-theme')), 'light');
  await screenshot(page, 'shell-light');

  await page.reload();
  await page.getByRole('button', { name: 'Switch to dark theme' }).waitFor();
  assert.equal(await theme(page), 'light');
  await page.getByRole('button', { name: 'Switch to dark theme' }).click();
  assert.equal(await theme(page), 'dark');
  assert.deepEqual(errors, []);
  await context.close();
});

test('a stored theme other than exactly "light" gives dark', async () => {
  const { context, page, errors } = await openPage(app.browser);
  await page.goto(`${app.server.url}/content`);
  await page.evaluate(() => localStorage.setItem('zadu-theme', 'Light'));
  await page.reload();
  await page.getByRole('button', { name: 'Switch to light theme' }).waitFor();
  assert.equal(await theme(page), 'dark');
  assert.equal(await page.evaluate(() => localStorage.getItem('zadu-theme')), 'dark');
  assert.deepEqual(errors, []);
  await context.close();
});

test('with nothing stored the system\'s light preference shows before the script has run', async () => {
  const { context, page } = await openPage(app.browser, { colorScheme: 'light', reducedMotion: 'reduce' });
  // The application's script never arrives: whatever shows is the document's own doing.
  await page.route(/\/assets\/index-.*\.js$/, (route) => route.abort());
  await page.goto(`${app.server.url}/content`);
  assert.equal(await theme(page), 'light');
  assert.equal(await background(page), 'rgb(239, 241, 245)');
  assert.equal(await page.evaluate(() => getComputedStyle(document.documentElement).colorScheme), 'light');
  await context.close();
});

test('the dark theme declares itself to native controls, and the cursor holds still for reduced motion', async () => {
  const { context, page, errors } = await openPage(app.browser, { colorScheme: 'light', reducedMotion: 'reduce' });
  await context.addInitScript(() => localStorage.setItem('zadu-theme', 'dark'));
  await page.goto(`${app.server.url}/content`);
  await page.locator('.brand-cursor').waitFor();
  assert.equal(await theme(page), 'dark');
  assert.equal(await page.evaluate(() => getComputedStyle(document.documentElement).colorScheme), 'dark');
  assert.equal(await page.locator('.brand-cursor').evaluate((el) => getComputedStyle(el).animationName), 'none');
  assert.deepEqual(errors, []);
  await context.close();
});

test('/favicon.ico is an icon, not the application\'s page', async () => {
  const reply = await fetch(`${app.server.url}/favicon.ico`);
  assert.equal(reply.status, 200);
  assert.equal(reply.headers.get('content-type'), 'image/x-icon');
  const bytes = Buffer.from(await reply.arrayBuffer());
  assert.deepEqual([...bytes.subarray(0, 4)], [0, 0, 1, 0]);
});

test('a copy of the executable in an empty folder serves the same application', async () => {
  const folder = mkdtempSync(path.join(tmpdir(), 'vemra-alone-'));
  const copy = path.join(folder, 'vemra-server');
  copyFileSync(serverBinary, copy);
  const alone = await startServer({}, { binary: copy, cwd: folder });
  try {
    const index = await (await fetch(`${app.server.url}/`)).text();
    assert.equal(await (await fetch(`${alone.url}/`)).text(), index);
    const script = index.match(/src="(\/assets\/index-[^"]+\.js)"/)[1];
    const reply = await fetch(`${alone.url}${script}`);
    assert.equal(reply.status, 200);
    assert.equal(reply.headers.get('content-type'), 'text/javascript; charset=utf-8');
    assert.equal(await reply.text(), await (await fetch(`${app.server.url}${script}`)).text());
  } finally {
    await alone.stop();
    rmSync(folder, { recursive: true, force: true });
  }
});
