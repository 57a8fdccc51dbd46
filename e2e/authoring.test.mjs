// Authors in the browser against the real executable: writing a new article, editing and
// deleting it, two tabs on one article, and a typo fix that keeps the publication date.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { demoPasswords, demoToken, zaduArticle } from './articles.mjs';
import { openPage, screenshot, serverAndBrowserForFile } from './harness.mjs';

const app = serverAndBrowserForFile(demoPasswords);
const unexpected = (errors) => errors.filter((e) => !/status of (404|412)/.test(e));

/** A page signed in as zadu, with every dialog's text kept in `dialogs` and accepted. */
async function signedInPage(contextOptions = {}) {
  const token = await demoToken(app.server);
  const opened = await openPage(app.browser, contextOptions);
  await opened.context.addInitScript((value) => sessionStorage.setItem('vemra-demo-token', value), token);
  opened.dialogs = [];
  opened.page.on('dialog', (dialog) => {
    opened.dialogs.push(dialog.message());
    void dialog.accept();
  });
  return opened;
}

const api = async (path) => fetch(`${app.server.url}/api/content${path}`);
const listTitles = (page) => page.locator('.content-card h2').allTextContents();

test('an author writes a new article, finds it in the list, edits it and deletes it, by keyboard at 375 px', async () => {
  const { context, page, errors, dialogs } = await signedInPage({ viewport: { width: 375, height: 800 } });
  await page.goto(`${app.server.url}/content`);
  const newArticle = page.getByRole('link', { name: 'New article' });
  await newArticle.focus();
  await page.keyboard.press('Enter');
  await page.getByRole('heading', { name: 'New article' }).waitFor();
  // The title field has the focus; the rest of the form is reached with Tab.
  await page.keyboard.type('Caf\u00e9 au lait notes');
  await page.keyboard.press('Tab');
  await page.keyboard.type('Why milk goes in last.');
  // The body's Image button, its Write tab, selected, then its field.
  await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => document.activeElement?.textContent?.trim()), 'Image');
  await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => document.activeElement?.textContent), 'Write');
  await page.keyboard.press('Tab');
  await page.keyboard.type('Pour the coffee first.');
  await page.getByLabel('Status').selectOption('published');
  await screenshot(page, 'new-article-375');
  assert.equal(await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth), true);
  await page.getByRole('button', { name: 'Save article' }).press('Enter');

  await page.waitForURL(`${app.server.url}/content/cafe-au-lait-notes`);
  await page.getByRole('heading', { level: 1, name: 'Caf\u00e9 au lait notes' }).waitFor();
  const created = await (await api('/cafe-au-lait-notes')).json();
  assert.equal(created.author, 'zadu');
  assert.equal(created.status, 'published');

  await page.getByRole('link', { name: '← All content' }).click();
  await page.locator('.content-card').first().waitFor();
  assert.equal((await listTitles(page))[0], 'Caf\u00e9 au lait notes');

  await page.goto(`${app.server.url}/content/cafe-au-lait-notes`);
  await page.getByRole('button', { name: 'Edit' }).click();
  await page.getByLabel('Title').fill('Caf\u00e9 au lait, revised');
  await page.getByRole('button', { name: 'Save changes' }).click();
  await page.getByRole('heading', { level: 1, name: 'Caf\u00e9 au lait, revised' }).waitFor();

  const remove = page.getByRole('button', { name: 'Delete' });
  await remove.focus();
  await page.keyboard.press('Enter');
  await page.waitForURL(`${app.server.url}/content`);
  assert.deepEqual(dialogs, ['Delete the article "Caf\u00e9 au lait, revised"? It disappears from the list.']);
  await page.locator('.content-card').first().waitFor();
  assert.ok(!(await listTitles(page)).includes('Caf\u00e9 au lait, revised'));
  assert.equal((await api('/cafe-au-lait-notes')).status, 404);
  assert.deepEqual(unexpected(errors), []);
  await context.close();
});

test('of two tabs on one article, the one that saves second is told the article changed meanwhile', async () => {
  const { context, page: tabA, errors } = await signedInPage();
  const tabB = await context.newPage();
  for (const tab of [tabA, tabB]) {
    await tab.goto(`${app.server.url}/content/${zaduArticle}`);
    await tab.getByRole('button', { name: 'Edit' }).click();
  }
  await tabA.getByLabel('Title').fill('Title from tab A');
  await tabA.getByRole('button', { name: 'Save changes' }).click();
  await tabA.getByRole('heading', { level: 1, name: 'Title from tab A' }).waitFor();

  await tabB.getByLabel('Summary').fill('Summary from tab B');
  await tabB.getByRole('button', { name: 'Save changes' }).click();
  const notice = tabB.getByRole('alert').filter({ hasText: 'Someone changed this article while you were editing it.' });
  await notice.waitFor();
  // Saved from the foot of a long form, the notice comes into view with the focus.
  assert.ok(await notice.evaluate((el) => el === document.activeElement && el.getBoundingClientRect().top >= 0));
  await screenshot(tabB, 'changed-meanwhile');
  assert.equal(await tabB.getByLabel('Summary').inputValue(), 'Summary from tab B');
  const stored = await (await api(`/${zaduArticle}`)).json();
  assert.equal(stored.title, 'Title from tab A');
  assert.notEqual(stored.summary, 'Summary from tab B');

  await notice.getByRole('button', { name: 'Show the current version' }).click();
  await tabB.getByRole('heading', { level: 1, name: 'Title from tab A' }).waitFor();
  assert.deepEqual(unexpected(errors), []);
  await context.close();
});

/** The slugs of the feed's entries, newest publication first. */
async function feedOrder() {
  const feed = await (await fetch(`${app.server.url}/feed.xml`)).text();
  return [...feed.matchAll(/<id>[^<]*\/content\/([a-z0-9-]+)<\/id>/g)].map((match) => match[1]);
}

test('a typo fix keeps the publication date and the place among the newest publications', async () => {
  const before = await feedOrder();
  const published = await Promise.all(before.map(async (slug) => (await api(`/${slug}`)).json()));
  const target = published.find((item, index) => index > 2 && item.author === 'zadu');
  assert.ok(target, `a published article by zadu deep in the feed: ${before.join(' ')}`);

  const { context, page, errors } = await signedInPage();
  await page.goto(`${app.server.url}/content/${target.slug}`);
  const byline = await page.locator('.detail-heading .muted').nth(1).textContent();
  await page.getByRole('button', { name: 'Edit' }).click();
  await page.getByLabel('Body').fill(`${target.body} `);
  await page.getByRole('button', { name: 'Save changes' }).click();
  await page.getByRole('button', { name: 'Edit' }).waitFor();
  assert.equal(await page.locator('.detail-heading .muted').nth(1).textContent(), byline);

  const after = await (await api(`/${target.slug}`)).json();
  assert.equal(after.body, `${target.body} `);
  assert.equal(after.publishedAt, target.publishedAt);
  assert.deepEqual((await feedOrder()).indexOf(target.slug), before.indexOf(target.slug));
  assert.deepEqual(unexpected(errors), []);
  await context.close();
});
