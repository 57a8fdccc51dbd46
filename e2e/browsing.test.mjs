// Browsing the list as a reader does on a phone and a desktop: publication order after a later
// fix, page addresses and their links, one keyboard stop per card after the skip link, and the
// footer, with nothing serious for axe-core.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { seriousViolations } from './a11y.mjs';
import { demoPasswords, demoToken } from './articles.mjs';
import { openPage, serverAndBrowserForFile } from './harness.mjs';

const app = serverAndBrowserForFile(demoPasswords);
const api = async (target) => (await fetch(`${app.server.url}${target}`)).json();
const cardTitles = (page) => page.locator('.content-card h2').allTextContents();
const viewports = [
  { width: 375, height: 812 },
  { width: 1280, height: 800 },
];

// Fixes a comma in an older article of zadu's: the store's order puts it first, publication order
// leaves it where it was published.
test('a fixed older article stays below newer publications on the front page', async () => {
  const listed = (await api('/api/content?sort=published&limit=100')).items;
  const older = listed.find((item, index) => index > 0 && item.author === 'zadu');
  assert.ok(older, 'no older article of zadu');
  const reply = await fetch(`${app.server.url}/api/content/${older.slug}`, {
    method: 'PUT',
    headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${await demoToken(app.server)}` },
    body: JSON.stringify({ ...older, summary: `${older.summary},` }),
  });
  assert.equal(reply.status, 200, await reply.text());
  assert.equal((await api('/api/content?limit=1')).items[0].slug, older.slug);
  const newest = (await api('/api/content?sort=published&limit=20')).items.map((item) => item.title);
  assert.notEqual(newest[0], older.title);

  for (const viewport of viewports) {
    const { context, page, errors } = await openPage(app.browser, { viewport });
    await page.goto(`${app.server.url}/content`);
    await page.locator('.content-card').nth(19).waitFor();
    assert.deepEqual((await cardTitles(page)).slice(0, 20), newest, `${viewport.width}px`);
    assert.deepEqual(errors, [], `${viewport.width}px`);
    await context.close();
  }
});

test('page 3 opens by its address and by its link, and links the pages around it', async () => {
  const pageOf = async (number) => (await api(`/api/content?sort=published&page=${number}`)).items.map((item) => item.title);
  const third = await pageOf(3);
  for (const viewport of viewports) {
    const label = `${viewport.width}px`;
    const { context, page, errors } = await openPage(app.browser, { viewport });
    await page.goto(`${app.server.url}/content?page=3`);
    await page.locator('.content-card').nth(19).waitFor();
    assert.deepEqual((await cardTitles(page)).slice(0, 20), third, label);
    assert.equal(await page.getByRole('link', { name: 'Newer (page 2)' }).getAttribute('href'), '/content?page=2', label);
    // The next page's link names the page after the last one loaded, so the link and the scroll
    // agree (read at one instant: the scroll may load another page at any time).
    const older = page.locator('.page-links a[rel="next"]');
    await older.waitFor();
    const shown = await page.evaluate(() => ({
      href: document.querySelector('.page-links a[rel="next"]')?.getAttribute('href'),
      cards: document.querySelectorAll('.content-card').length,
    }));
    assert.equal(shown.href, `/content?page=${3 + shown.cards / 20}`, label);
    await older.click();
    await page.waitForURL((url) => url.pathname === '/content' && Number(url.searchParams.get('page')) > 3);
    const next = Number(new URL(page.url()).searchParams.get('page'));
    // The list of the new address replaces the old one once its first page has come.
    const wanted = await pageOf(next);
    await page.waitForFunction((titles) => {
      const shown = [...document.querySelectorAll('.content-card h2')].map((h) => h.textContent);
      return titles.every((title, i) => shown[i] === title);
    }, wanted);
    // The server answers the page's own address with its own preview tags.
    const served = await (await fetch(`${app.server.url}/content?page=${next}`)).text();
    assert.match(served, new RegExp(`<link rel="canonical" href="[^"]*/content\\?page=${next}">`), label);
    assert.deepEqual(errors, [], label);
    await context.close();
  }
});

test('the skip link comes first, each card is one stop, and every page ends with the footer', async () => {
  for (const viewport of viewports) {
    const label = `${viewport.width}px`;
    const { context, page, errors } = await openPage(app.browser, { viewport });
    await page.goto(`${app.server.url}/content`);
    await page.locator('.content-card').nth(2).waitFor();
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.activeElement?.textContent), 'Skip to content', label);
    await page.keyboard.press('Enter');
    await page.locator('.content-card h2 a').first().focus();
    const cards = page.locator('.content-card h2 a');
    for (let i = 1; i < 3; i++) {
      await page.keyboard.press('Tab');
      const focused = await page.evaluate(() => document.activeElement?.getAttribute('href'));
      assert.equal(focused, await cards.nth(i).getAttribute('href'), `${label}: stop ${i}`);
    }
    assert.equal(await page.locator('.content-card .status').count(), 0, label);
    const footer = page.getByRole('contentinfo');
    assert.equal(await footer.getByRole('link', { name: 'Feed' }).getAttribute('href'), '/feed.xml', label);
    assert.equal(await footer.getByRole('link', { name: 'Sitemap' }).getAttribute('href'), '/sitemap.xml', label);
    assert.match(await footer.textContent(), /Zadu's backlog/, label);
    assert.deepEqual(await seriousViolations(page), [], label);
    assert.deepEqual(errors, [], label);
    await context.close();
  }
});

test('the badge filter takes only a known badge and shows the ones that match', async () => {
  for (const viewport of viewports) {
    const label = `${viewport.width}px`;
    const { context, page, errors } = await openPage(app.browser, { viewport });
    await page.goto(`${app.server.url}/content`);
    await page.locator('.content-card').first().waitFor();
    const field = page.getByPlaceholder('Type a badge and press Enter');
    await field.fill('logg');
    await field.press('Enter');
    await page.getByText('There is no badge “logg”; pick one of the known badges.').waitFor();
    assert.equal(new URL(page.url()).searchParams.has('badge'), false, label);
    await field.fill('linu');
    await page.getByRole('group', { name: 'Matching badges' }).getByRole('button', { name: 'linux' }).click();
    await page.waitForURL((url) => url.searchParams.get('badge') === 'linux');
    assert.deepEqual(await page.locator('.filter-pill').allTextContents(), ['linux×'], label);
    assert.deepEqual(errors, [], label);
    await context.close();
  }
});
