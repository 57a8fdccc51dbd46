// An article's history in the browser against the real executable: two saves, the older
// revision marked against the current one, restored, and one revision more afterwards.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { overflowingElements, seriousViolations } from './a11y.mjs';
import { demoPasswords as passwords, demoToken, zaduArticle } from './articles.mjs';
import { openPage, screenshot, serverAndBrowserForFile } from './harness.mjs';

const app = serverAndBrowserForFile(passwords);

async function save(server, token, title) {
  const reply = await fetch(`${server.url}/api/content/${zaduArticle}`, {
    method: 'PUT',
    headers: { Authorization: `Bearer ${token}`, 'Content-Type': 'application/json' },
    body: JSON.stringify({ title, summary: 'Kept summary', body: `${title} body text.`, status: 'published', badges: ['ai'] }),
  });
  assert.equal(reply.status, 200);
}

test('the author opens the history, restores the older revision and sees one revision more', async () => {
  const { server, browser } = app;
  const token = await demoToken(server);
  await save(server, token, 'Older wording');
  const { context, page, errors } = await openPage(browser, { viewport: { width: 375, height: 800 } });
  await page.goto(`${server.url}/content`);
  await page.evaluate((value) => sessionStorage.setItem('vemra-demo-token', value), token);

  // The newer save through the editor.
  await page.goto(`${server.url}/content/${zaduArticle}`);
  await page.getByRole('button', { name: 'Edit' }).click();
  await page.getByLabel('Title').fill('Newer wording');
  await page.getByRole('button', { name: 'Save changes' }).click();
  await page.getByRole('heading', { level: 1, name: 'Newer wording' }).waitFor();

  await page.getByRole('link', { name: 'History' }).click();
  const entries = page.locator('.revision-list li');
  await entries.nth(1).waitFor();
  assert.equal(await entries.count(), 2);
  assert.match(await entries.nth(0).innerText(), /Revision 2[\s\S]*Newer wording/);

  // By keyboard: the older revision is the second link of the list.
  await page.locator('.revision-link').nth(1).focus();
  await page.keyboard.press('Enter');
  await page.getByText('Revision 1 ·').waitFor();
  const title = page.locator('.detail-heading h1');
  // Named for screen readers as well as underlined and struck through.
  assert.equal(await title.locator('ins').textContent(), '[only in this version: Older]');
  assert.equal(await title.locator('del').textContent(), '[only in the current version: Newer]');
  assert.deepEqual(await overflowingElements(page), []);
  assert.deepEqual(await seriousViolations(page), []);
  await screenshot(page, 'revision-375');

  await page.getByRole('button', { name: 'Restore this version' }).click();
  await page.getByRole('heading', { level: 1, name: 'Older wording' }).waitFor();
  assert.ok(page.url().endsWith(`/content/${zaduArticle}`));

  await page.getByRole('link', { name: 'History' }).click();
  await entries.nth(2).waitFor();
  assert.equal(await entries.count(), 3);
  assert.match(await entries.nth(0).innerText(), /Revision 3[\s\S]*Older wording/);
  assert.deepEqual(errors, []);
  await context.close();
});

test('restoring an older revision of a published article keeps its publication time', async () => {
  const { server, browser } = app;
  const token = await demoToken(server);
  const publishedAt = '2024-03-01T09:00:00Z';
  for (const title of ['Published wording', 'Published, reworded']) {
    const reply = await fetch(`${server.url}/api/content/${zaduArticle}`, {
      method: 'PUT',
      headers: { Authorization: `Bearer ${token}`, 'Content-Type': 'application/json' },
      body: JSON.stringify({ title, body: `${title}.`, status: 'published', publishedAt }),
    });
    assert.equal(reply.status, 200);
  }
  const history = await (await fetch(`${server.url}/api/content/${zaduArticle}/revisions?limit=1`)).json();
  const { context, page, errors } = await openPage(browser);
  await page.goto(`${server.url}/content`);
  await page.evaluate((value) => sessionStorage.setItem('vemra-demo-token', value), token);
  await page.goto(`${server.url}/content/${zaduArticle}/history/${history.items[0].revision - 1}`);
  await page.getByRole('button', { name: 'Restore this version' }).click();
  await page.getByRole('heading', { level: 1, name: 'Published wording' }).waitFor();
  const restored = await (await fetch(`${server.url}/api/content/${zaduArticle}`)).json();
  assert.equal(restored.publishedAt, publishedAt);
  assert.deepEqual(errors, []);
  await context.close();
});
