// A team behind the single-sign-on proxy, in the browser against the real executable: each
// browser context carries the headers the proxy would set for one person (the shared token and
// the person's name), alice is an editor and bob an author. Their drafts are their own, an editor
// changes anyone's article, the history names who did what, a deletion can be undone and an
// editor can purge an article with its history.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { openPage, serverAndBrowserForFile } from './harness.mjs';

const token = 'team-e2e-token';
const app = serverAndBrowserForFile({
  VEMRA_PROFILE: 'sso',
  VEMRA_SSO_TOKEN: token,
  VEMRA_SSO_USER_HEADER: 'X-SSO-User',
  VEMRA_SSO_LOGIN_URL: '/oauth2/start',
  VEMRA_EDITORS: 'alice',
});

/** A page as `name` signed in through the proxy; without a name, an anonymous reader's. */
async function pageAs(name) {
  const headers = name ? { 'X-SSO-Token': token, 'X-SSO-User': name } : {};
  const opened = await openPage(app.browser, { extraHTTPHeaders: headers });
  opened.page.on('dialog', (dialog) => void dialog.accept());
  return opened;
}

/** Writes an article as `name` through the API, as the proxy would pass it on. */
async function write(name, article) {
  const reply = await fetch(`${app.server.url}/api/content`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', 'X-SSO-Token': token, 'X-SSO-User': name },
    body: JSON.stringify(article),
  });
  const text = await reply.text();
  assert.equal(reply.status, 201, text);
  return JSON.parse(text).slug;
}

// Outside the demo profile the demo account list answers 404, which the browser reports.
const notFound = (errors) => errors.filter((e) => !/status of 404/.test(e));

test("bob's draft is his and the editor's alone; an anonymous reader is offered a sign-in", async () => {
  const slug = await write('bob', { title: 'Q1 launch plan (not ready)', body: 'Numbers to come.', status: 'draft' });
  const bob = await pageAs('bob');
  await bob.page.goto(`${app.server.url}/content`);
  await bob.page.getByRole('heading', { name: 'Q1 launch plan (not ready)' }).waitFor();

  const reader = await pageAs();
  await reader.page.goto(`${app.server.url}/content`);
  await reader.page.locator('.content-card').first().waitFor();
  const titles = await reader.page.locator('.content-card h2').allTextContents();
  assert.equal(titles.includes('Q1 launch plan (not ready)'), false);
  const signIn = reader.page.getByRole('link', { name: 'Sign in' });
  assert.equal(await signIn.getAttribute('href'), '/oauth2/start?rd=%2Fcontent');
  assert.equal(await reader.page.getByRole('button', { name: 'Demo users' }).count(), 0);
  await reader.page.goto(`${app.server.url}/content/${slug}`);
  await reader.page.getByText('Article not found').waitFor();
  assert.deepEqual(notFound(reader.errors), []);
  await reader.context.close();
  await bob.context.close();
});

test("an editor changes another's article, an author cannot, and the history names them", async () => {
  const slug = await write('bob', { title: 'Release notes', body: 'First cut.', status: 'published' });
  const carol = await pageAs('carol');
  await carol.page.goto(`${app.server.url}/content/${slug}`);
  await carol.page.getByRole('heading', { level: 1, name: 'Release notes' }).waitFor();
  assert.equal(await carol.page.getByRole('button', { name: 'Edit' }).count(), 0);

  const alice = await pageAs('alice');
  await alice.page.goto(`${app.server.url}/content/${slug}`);
  await alice.page.getByRole('button', { name: 'Edit' }).click();
  await alice.page.getByLabel('Title').fill('Release notes, edited');
  await alice.page.getByRole('button', { name: 'Save changes' }).click();
  await alice.page.getByRole('heading', { level: 1, name: 'Release notes, edited' }).waitFor();
  await alice.page.goto(`${app.server.url}/content/${slug}/history`);
  await alice.page.getByText('by alice').waitFor();
  await alice.page.getByText('by bob').waitFor();
  assert.deepEqual(notFound(alice.errors), []);
  await alice.context.close();
  await carol.context.close();
});

test('Undo after Delete brings the article back, and so does its history later', async () => {
  const slug = await write('bob', { title: 'Short lived', body: 'Here for a moment.', status: 'published' });
  const bob = await pageAs('bob');
  await bob.page.goto(`${app.server.url}/content/${slug}`);
  await bob.page.getByRole('button', { name: 'Delete' }).click();
  await bob.page.waitForURL(`${app.server.url}/content`);
  await bob.page.getByText('Deleted “Short lived”.').waitFor();
  await bob.page.getByRole('button', { name: 'Undo' }).click();
  await bob.page.waitForURL(`${app.server.url}/content/${slug}`);
  await bob.page.getByRole('heading', { level: 1, name: 'Short lived' }).waitFor();

  // Any time later, the history of the deleted article brings it back too.
  await bob.page.getByRole('button', { name: 'Delete' }).click();
  await bob.page.waitForURL(`${app.server.url}/content`);
  await bob.page.goto(`${app.server.url}/content/${slug}/history`);
  await bob.page.getByRole('button', { name: 'Restore this article' }).click();
  await bob.page.waitForURL(`${app.server.url}/content/${slug}`);
  await bob.page.getByRole('heading', { level: 1, name: 'Short lived' }).waitFor();
  assert.deepEqual(notFound(bob.errors), []);
  await bob.context.close();
});

test('an editor purges an article with its history after naming it, and then it is not found', async () => {
  const slug = await write('bob', { title: 'Pasted secrets', body: 'Should never have been here.', status: 'published' });
  const bob = await pageAs('bob');
  await bob.page.goto(`${app.server.url}/content/${slug}/history`);
  await bob.page.getByText('Revision 1').waitFor();
  assert.equal(await bob.page.getByRole('button', { name: 'Purge' }).count(), 0);

  const alice = await pageAs('alice');
  const asked = [];
  alice.page.on('dialog', (dialog) => asked.push(dialog.message()));
  await alice.page.goto(`${app.server.url}/content/${slug}/history`);
  await alice.page.getByRole('button', { name: 'Purge' }).click();
  await alice.page.waitForURL(`${app.server.url}/content`);
  assert.deepEqual(asked, ['Purge "Pasted secrets" and its whole history for good?']);

  const reader = await pageAs();
  await reader.page.goto(`${app.server.url}/content/${slug}`);
  await reader.page.getByText('Article not found').waitFor();
  const headers = { 'X-SSO-Token': token, 'X-SSO-User': 'alice' };
  for (const path of [`/api/content/${slug}`, `/api/content/${slug}/revisions`]) {
    assert.equal((await fetch(`${app.server.url}${path}`, { headers })).status, 404, path);
  }
  assert.deepEqual(notFound(alice.errors), []);
  await reader.context.close();
  await alice.context.close();
  await bob.context.close();
});
