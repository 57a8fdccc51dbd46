// The list's view lives in the address: a pasted address opens the same search and filters, Back
// and Forward move between views, the document's title follows every page, and a repeat visit
// takes the hashed script from the browser's cache.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { openPage, serverAndBrowserForFile } from './harness.mjs';

const app = serverAndBrowserForFile();
const siteTitle = "Zadu's backlog";

const cardTitles = (page) => page.locator('.content-card h2').allTextContents();
const address = (page) => new URL(page.url()).search;

test('a pasted filtered address opens that view, and Back and Forward move between views', async () => {
  const { context, page, errors } = await openPage(app.browser, { viewport: { width: 1280, height: 800 } });
  // A word of the seed's titles, in capitals and with an accent the titles do not carry.
  const sample = await (await fetch(`${app.server.url}/api/content?status=published&limit=1`)).json();
  const word = sample.items[0].title.split(/\s+/).find((w) => /^[a-z]{4,}$/i.test(w));
  assert.ok(word, `no plain word in "${sample.items[0].title}"`);
  const typed = `${word.toUpperCase().slice(0, -1)}${{ a: 'á', e: 'é', i: 'í', o: 'ó', u: 'ú' }[word.at(-1).toLowerCase()] ?? word.at(-1)}`;

  await page.goto(`${app.server.url}/content?q=${encodeURIComponent(typed)}&status=published`);
  await page.locator('.content-card').first().waitFor();
  assert.equal(await page.getByRole('searchbox', { name: 'Search' }).inputValue(), typed);
  assert.equal(await page.getByLabel('Status').inputValue(), 'published');
  assert.match(await page.locator('.search-summary').textContent(), new RegExp(`Results for.*${typed}`));
  const searched = await cardTitles(page);
  assert.ok(searched.includes(sample.items[0].title), `"${sample.items[0].title}" not among ${searched}`);
  for (const status of await page.locator('.content-card .status').allTextContents()) assert.equal(status.trim(), 'published');
  assert.equal(await page.title(), siteTitle);

  // A chosen filter is a view of its own.
  await page.getByLabel('Status').selectOption('');
  await page.waitForURL((url) => url.searchParams.get('q') === typed && !url.searchParams.has('status'));
  await page.goBack();
  await page.waitForURL((url) => url.searchParams.get('status') === 'published');
  assert.equal(await page.getByLabel('Status').inputValue(), 'published');
  assert.equal(await page.getByRole('searchbox', { name: 'Search' }).inputValue(), typed);
  await page.goForward();
  await page.waitForURL((url) => !url.searchParams.has('status'));
  assert.equal(await page.getByLabel('Status').inputValue(), '');

  // Typing replaces the entry: Back after typing skips every state of the search.
  await page.getByRole('searchbox', { name: 'Search' }).fill('');
  await page.getByRole('searchbox', { name: 'Search' }).pressSequentially('zzqx nothing', { delay: 30 });
  await page.getByRole('heading', { name: 'No matches' }).waitFor();
  assert.equal(address(page), '?q=zzqx+nothing');
  await page.goBack();
  await page.waitForURL((url) => url.searchParams.get('status') === 'published');
  assert.equal(new URL(page.url()).searchParams.get('q'), typed);
  assert.deepEqual(errors, []);
  await context.close();
});

test("the document's title is the article's on its page and the site's elsewhere", async () => {
  const { context, page, errors } = await openPage(app.browser);
  await page.goto(`${app.server.url}/content`);
  const first = page.locator('.content-card h2 a').first();
  const title = await first.textContent();
  await first.click();
  await page.locator('.detail-heading h1').waitFor();
  await page.waitForFunction((expected) => document.title === expected, title);
  await page.goBack();
  await page.locator('.content-card').first().waitFor();
  await page.waitForFunction((expected) => document.title === expected, siteTitle);
  assert.deepEqual(errors, []);
  await context.close();
});

test('a repeat visit takes the hashed script and style sheet from the cache', async () => {
  const { context, page, errors } = await openPage(app.browser);
  await page.goto(`${app.server.url}/content`);
  await page.locator('.content-card').first().waitFor();

  // A second tab of the same browser profile: only the disk cache is shared with the first.
  const again = await context.newPage();
  const cdp = await context.newCDPSession(again);
  await cdp.send('Network.enable');
  const assets = new Map();
  cdp.on('Network.responseReceived', ({ response }) => {
    if (new URL(response.url).pathname.startsWith('/assets/')) {
      assets.set(new URL(response.url).pathname, response.fromDiskCache || response.fromMemoryCache);
    }
  });
  await again.goto(`${app.server.url}/content`);
  await again.locator('.content-card').first().waitFor();
  const scripts = [...assets.keys()].filter((name) => /\.(js|css)$/.test(name));
  assert.ok(scripts.some((name) => name.endsWith('.js')), `no script seen: ${[...assets.keys()]}`);
  for (const name of scripts) assert.equal(assets.get(name), true, `${name} came from the server again`);
  assert.deepEqual(errors, []);
  await context.close();
});
