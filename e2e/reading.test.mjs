// Reading in the browser against the real executable: routes, the list with its filters and
// endless scrolling, the detail page and the protected page.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { openPage, screenshot, serverAndBrowserForFile } from './harness.mjs';

const app = serverAndBrowserForFile();

const api = async (target) => (await fetch(`${app.server.url}${target}`)).json();
const cardTitles = (page) => page.locator('.content-card h2').allTextContents();
// Waits until the list begins with exactly these titles (endless scrolling may append more).
const listStartsWith = (page, titles) =>
  page.waitForFunction((want) => {
    const shown = [...document.querySelectorAll('.content-card h2')].map((h) => h.textContent);
    return want.every((title, i) => shown[i] === title);
  }, titles);
// A failed resource load of an expected 404 reply is the browser's report, not the page's fault.
const unexpected = (errors) => errors.filter((e) => !/status of 404/.test(e));

test('"/" lands on the list without leaving itself in the history', async () => {
  const { context, page, errors } = await openPage(app.browser);
  await page.goto(`${app.server.url}/`);
  await page.waitForURL(`${app.server.url}/content`);
  await page.locator('.content-card').first().waitFor();
  await page.goBack();
  assert.notEqual(page.url(), `${app.server.url}/`);
  // A path that is none of the application's pages is the not-found page, answered with 404.
  assert.equal((await page.goto(`${app.server.url}/content/a/b`)).status(), 404);
  await page.getByRole('heading', { level: 1, name: 'Page not found' }).waitFor();
  assert.deepEqual(unexpected(errors), []);
  await context.close();
});

test('scrolling reaches every article once and ends after one empty page', async () => {
  const { context, page, errors } = await openPage(app.browser);
  const offsets = [];
  page.on('request', (r) => {
    const url = new URL(r.url());
    if (url.pathname === '/api/content') offsets.push(url.searchParams.get('offset'));
  });
  await page.goto(`${app.server.url}/content`);
  await page.locator('.content-card').nth(19).waitFor();
  assert.equal(await page.locator('.content-card').count(), 20);
  assert.deepEqual(await cardTitles(page), (await api('/api/content')).items.map((i) => i.title));

  const end = page.getByText('You’ve reached the end.');
  for (let i = 0; i < 200 && !(await end.isVisible()); i++) {
    await page.mouse.wheel(0, 20000);
    await page.waitForTimeout(50);
  }
  await end.waitFor();
  const slugs = await page.locator('.content-card h2 a').evaluateAll((links) =>
    links.map((a) => a.getAttribute('href')));
  assert.equal(slugs.length, 560);
  assert.equal(new Set(slugs).size, 560);
  const expected = [null];
  for (let o = 20; o <= 560; o += 20) expected.push(String(o));
  assert.deepEqual(offsets, expected);
  assert.deepEqual(errors, []);
  await context.close();
});

test('filters show only matching articles and start again from the first page', async () => {
  const { context, page, errors } = await openPage(app.browser);
  await page.goto(`${app.server.url}/content`);
  await page.locator('.content-card').first().waitFor();

  // An anonymous reader is offered no status that can only list nothing for them.
  assert.equal(await page.getByLabel('Status').locator('option[value="draft"]').count(), 0);
  await page.getByLabel('Status').selectOption('archived');
  await page.getByRole('heading', { name: 'No matches' }).waitFor();
  assert.equal(await page.locator('.content-card').count(), 0);

  await page.getByLabel('Status').selectOption('published');
  await page.getByLabel('Category').selectOption('java');
  const java = (await api('/api/content?status=published&category=java')).items.map((i) => i.title);
  await listStartsWith(page, java);

  await page.getByLabel('Category').selectOption('');
  const badges = page.getByPlaceholder('Type a badge and press Enter');
  await badges.fill('  Linux ');
  await badges.press('Enter');
  await badges.fill('terminal');
  await badges.press('Enter');
  const both = (await api('/api/content?status=published&badge=linux&badge=terminal')).items;
  await listStartsWith(page, both.map((i) => i.title));
  for (const item of both) assert.ok(item.badges.includes('linux') && item.badges.includes('terminal'));
  assert.deepEqual(await page.locator('.filter-pill').allTextContents(), ['linux×', 'terminal×']);
  assert.deepEqual(errors, []);
  await context.close();
});

test('a card opens its article and the back link returns to the list', async () => {
  const { context, page, errors } = await openPage(app.browser);
  await page.goto(`${app.server.url}/content`);
  const first = (await api('/api/content')).items[0];
  await page.getByRole('link', { name: first.title }).click();
  await page.waitForURL(`${app.server.url}/content/${first.slug}`);
  await page.getByRole('heading', { level: 1, name: first.title }).waitFor();
  // A plain body reads as the paragraphs it is written in.
  assert.deepEqual(await page.locator('.body-copy p').allTextContents(), first.body.split('\n\n'));
  await screenshot(page, 'detail-dark');
  await page.getByRole('button', { name: 'Switch to light theme' }).click();
  await screenshot(page, 'detail-light');
  await page.getByRole('link', { name: '← All content' }).click();
  await page.waitForURL(`${app.server.url}/content`);
  await page.locator('.content-card').first().waitFor();
  await screenshot(page, 'list-light');
  assert.deepEqual(errors, []);
  await context.close();
});

test('an unknown article shows a page of its own, the reply of the server and the way back', async () => {
  const { context, page, errors } = await openPage(app.browser);
  await page.goto(`${app.server.url}/content/no-such-article`);
  await page.getByRole('heading', { level: 1, name: 'Article not found' }).waitFor();
  const alert = page.getByRole('alert');
  assert.equal(await alert.locator('p').textContent(), 'This article does not exist. It may have been renamed or removed.');
  await alert.getByText('Details').click();
  assert.equal(await alert.locator('pre').textContent(), '{"error":"content not found"}');
  await page.getByRole('link', { name: 'Back to content' }).click();
  await page.waitForURL(`${app.server.url}/content`);
  assert.deepEqual(unexpected(errors), []);
  await context.close();
});

test('the protected page shows at both of its paths', async () => {
  const { context, page, errors } = await openPage(app.browser);
  for (const route of ['/test', '/protected']) {
    await page.goto(`${app.server.url}${route}`);
    await page.getByRole('heading', { name: 'Protected content' }).waitFor();
    assert.equal(page.url(), `${app.server.url}${route}`);
  }
  await page.getByRole('link', { name: 'Browse content' }).click();
  await page.waitForURL(`${app.server.url}/content`);
  assert.deepEqual(errors, []);
  await context.close();
});

test('a narrow screen lays the filter bar out in one column', async () => {
  const { context, page, errors } = await openPage(app.browser, { viewport: { width: 375, height: 740 } });
  await page.goto(`${app.server.url}/content`);
  await page.locator('.content-card').first().waitFor();
  const columns = await page.locator('.filters').evaluate((el) => getComputedStyle(el).gridTemplateColumns);
  assert.equal(columns.split(' ').length, 1, columns);
  await screenshot(page, 'list-narrow-dark');
  assert.deepEqual(errors, []);
  await context.close();
});
