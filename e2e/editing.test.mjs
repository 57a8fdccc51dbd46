// Signing in and editing in the browser against the real executable.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { demoPasswords as passwords, demoToken, zaduArticle } from './articles.mjs';
import { launchBrowser, openPage, screenshot, startServer } from './harness.mjs';

const tuxArticle = 'health-checks-and-readiness'; // position 1: by tux

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
});

// Starts a server for one test and stops it afterwards.
async function withServer(env, body) {
  const server = await startServer(env);
  try {
    await body(server);
  } finally {
    await server.stop();
  }
}

const headerControls = (page) =>
  page.locator('.header-actions > *').evaluateAll((nodes) => nodes.map((n) => n.textContent.trim()));
const unexpected = (errors) => errors.filter((e) => !/status of (401|404)/.test(e));

async function signIn(page, username, password) {
  await page.getByRole('button', { name: 'sudo', exact: true }).click();
  const user = page.getByLabel('Username');
  await user.fill(username);
  await user.press('Enter');
  const secret = page.getByLabel('Password');
  assert.ok(await secret.evaluate((el) => el === document.activeElement));
  await secret.fill(password);
  await secret.press('Enter');
}

test('a demo author signs in, edits their own article and sees it after a reload', async () => {
  await withServer(passwords, async (server) => {
    const { context, page, errors } = await openPage(browser);
    await page.goto(`${server.url}/content`);
    await page.locator('.mode-badge').waitFor();
    // "sudo" shows once the demo-user list has arrived.
    await page.getByRole('button', { name: 'sudo', exact: true }).waitFor();
    assert.deepEqual(await headerControls(page), ['Anonymous · read-only', '?', 'sudo', '☀ Light']);

    await signIn(page, 'zadu', 'wrong');
    await page.getByText('sudo: authentication failed').waitFor();
    assert.ok(await page.getByRole('dialog', { name: 'zadu@backlog: ~' }).isVisible());
    await screenshot(page, 'dialog-dark');
    await page.getByRole('button', { name: 'Close sudo terminal' }).click();

    await signIn(page, ' ZADU ', passwords.VEMRA_DEMO_PASSWORD_ZADU);
    await page.getByText('zadu · sudo').waitFor();
    assert.equal(await page.getByRole('dialog').count(), 0);
    assert.deepEqual(await headerControls(page), ['New article', 'zadu · sudo', '?', 'logout', '☀ Light']);

    await page.goto(`${server.url}/content/${tuxArticle}`);
    await page.locator('.detail-heading h1').waitFor();
    assert.equal(await page.getByRole('button', { name: 'Edit' }).count(), 0);

    await page.goto(`${server.url}/content/${zaduArticle}`);
    await page.getByRole('button', { name: 'Edit' }).click();
    await page.getByLabel('Title').fill('Edited in the browser');
    await page.getByLabel('Body').fill('First paragraph.\n\nSecond <b>paragraph</b>.');
    await page.getByLabel('Status').selectOption('archived');
    await page.getByRole('button', { name: 'Remove writing' }).click();
    const badge = page.getByPlaceholder('Type a badge and press Enter');
    await badge.fill(' Kernel ');
    await badge.press('Enter');
    await screenshot(page, 'editor-dark');
    await page.getByRole('button', { name: 'Switch to light theme' }).click();
    await screenshot(page, 'editor-light');
    await page.getByRole('button', { name: 'Save changes' }).click();

    await page.getByRole('heading', { level: 1, name: 'Edited in the browser' }).waitFor();
    const check = async () => {
      assert.equal(await page.locator('.detail-heading .status').textContent(), 'archived');
      // The body's paragraphs, its markup shown as the text it is.
      assert.deepEqual(await page.locator('.body-copy p').allTextContents(), ['First paragraph.', 'Second <b>paragraph</b>.']);
      assert.equal(await page.locator('.body-copy b').count(), 0);
      assert.deepEqual(await page.locator('.detail-heading .badge').allTextContents(),
        ['documentation', 'kernel', 'open-source']);
    };
    await check();
    const saved = await (await fetch(`${server.url}/api/content/${zaduArticle}`)).json();
    assert.equal(saved.title, 'Edited in the browser');
    assert.equal(saved.status, 'archived');
    assert.equal(saved.author, 'zadu');

    await page.reload();
    await page.getByRole('heading', { level: 1, name: 'Edited in the browser' }).waitFor();
    await page.getByText('zadu · sudo').waitFor();
    await check();

    // Signing out hides Edit; an editor left open then fails to save with the 401 message.
    await page.getByRole('button', { name: 'Edit' }).click();
    await page.getByRole('button', { name: 'logout' }).click();
    await page.getByText('Anonymous · read-only').waitFor();
    assert.equal(await page.evaluate(() => sessionStorage.getItem('vemra-demo-token')), null);
    await page.getByLabel('Title').fill('Not saved');
    await page.getByRole('button', { name: 'Save changes' }).click();
    await page.getByRole('alert').filter({ hasText: 'Your SSO session is required to edit content.' }).waitFor();
    await page.getByRole('button', { name: 'Cancel' }).click();
    assert.equal(await page.getByRole('button', { name: 'Edit' }).count(), 0);
    assert.equal((await (await fetch(`${server.url}/api/content/${zaduArticle}`)).json()).title,
      'Edited in the browser');
    await page.getByRole('button', { name: 'sudo', exact: true }).click();
    await screenshot(page, 'dialog-light');
    assert.deepEqual(unexpected(errors), []);
    await context.close();
  });
});

test('outside the demo profile the header has only the mode badge and the theme button: no "?" that shows nothing', async () => {
  await withServer({ ...passwords, VEMRA_PROFILE: 'production' }, async (server) => {
    const { context, page, errors } = await openPage(browser);
    await page.goto(`${server.url}/content`);
    await page.locator('.mode-badge').waitFor();
    await page.locator('.content-card').first().waitFor();
    assert.deepEqual(await headerControls(page), ['Anonymous · read-only', '☀ Light']);
    assert.equal(await page.getByRole('button', { name: 'Demo users' }).count(), 0);
    assert.deepEqual(unexpected(errors), []);
    await context.close();
  });
});

test('a single-sign-on cookie identifies "sso-owner", who owns no seeded article', async () => {
  await withServer({ VEMRA_SSO_TOKEN: 'e2e-sso-token', VEMRA_SSO_COOKIE: 'vemra_sso' }, async (server) => {
    const { context, page, errors } = await openPage(browser);
    await context.addCookies([{ name: 'vemra_sso', value: 'e2e-sso-token', url: server.url }]);
    await page.goto(`${server.url}/content/${zaduArticle}`);
    await page.getByText('sso-owner · sudo').waitFor();
    await page.locator('.detail-heading h1').waitFor();
    assert.equal(await page.getByRole('button', { name: 'Edit' }).count(), 0);
    assert.deepEqual(unexpected(errors), []);
    await context.close();
  });
});

test('a single-sign-on cookie writes, edits and deletes an article from the site itself', async () => {
  await withServer({ VEMRA_SSO_TOKEN: 'e2e-sso-token', VEMRA_SSO_COOKIE: 'vemra_sso' }, async (server) => {
    const { context, page, errors } = await openPage(browser);
    await context.addCookies([{ name: 'vemra_sso', value: 'e2e-sso-token', url: server.url }]);
    page.on('dialog', (dialog) => void dialog.accept());
    // The server holds a cookie identity's writes to JSON from the site's own origin.
    const writes = [];
    page.on('response', (response) => {
      const request = response.request();
      if (request.method() === 'GET') return;
      const described = request.allHeaders().then(
        (sent) => `${request.method()} ${response.status()} ${sent['content-type']} ${sent['sec-fetch-site']}`,
      );
      writes.push(described);
    });
    await page.goto(`${server.url}/content`);
    await page.getByRole('link', { name: 'New article' }).click();
    await page.getByLabel('Title').fill('Cookie notes');
    await page.getByLabel('Body').fill('Written with a cookie.');
    await page.getByRole('button', { name: 'Save article' }).click();
    await page.waitForURL(`${server.url}/content/cookie-notes`);
    await page.getByRole('button', { name: 'Edit' }).click();
    await page.getByLabel('Title').fill('Cookie notes, revised');
    await page.getByRole('button', { name: 'Save changes' }).click();
    await page.getByRole('heading', { level: 1, name: 'Cookie notes, revised' }).waitFor();
    await page.getByRole('button', { name: 'Delete' }).click();
    await page.waitForURL(`${server.url}/content`);
    assert.equal((await fetch(`${server.url}/api/content/cookie-notes`)).status, 404);
    assert.deepEqual(await Promise.all(writes), [
      'POST 201 application/json same-origin',
      'PUT 200 application/json same-origin',
      'DELETE 204 application/json same-origin',
    ]);
    assert.deepEqual(unexpected(errors), []);
    await context.close();
  });
});

test('leaving an editor with typed changes asks first, by link and by closing the tab', async () => {
  await withServer(passwords, async (server) => {
    const token = await demoToken(server);
    const { context, page, errors } = await openPage(browser);
    await context.addInitScript((value) => sessionStorage.setItem('vemra-demo-token', value), token);
    const questions = [];
    page.on('dialog', (dialog) => {
      questions.push(`${dialog.type()}: ${dialog.message()}`);
      // The first question is declined, every later one accepted.
      void (questions.length === 1 ? dialog.dismiss() : dialog.accept());
    });
    await page.goto(`${server.url}/content/${zaduArticle}`);
    await page.getByRole('button', { name: 'Edit' }).click();
    // An editor without changes is left without a question.
    await page.getByRole('link', { name: '← All content' }).click();
    await page.waitForURL(`${server.url}/content`);
    await page.goBack();
    await page.getByRole('button', { name: 'Edit' }).click();
    await page.getByLabel('Summary').fill('Half-typed thoughts');
    await page.getByRole('link', { name: '← All content' }).click();
    await page.waitForTimeout(100);
    assert.equal(page.url(), `${server.url}/content/${zaduArticle}`);
    assert.equal(await page.getByLabel('Summary').inputValue(), 'Half-typed thoughts');
    await page.getByRole('link', { name: /Zadu's backlog/ }).click();
    await page.waitForURL(`${server.url}/content`);
    assert.deepEqual(questions, [
      'confirm: You have unsaved changes. Leave this page and discard them?',
      'confirm: You have unsaved changes. Leave this page and discard them?',
    ]);

    await page.goBack();
    await page.getByRole('button', { name: 'Edit' }).click();
    await page.getByLabel('Summary').fill('More typing');
    await page.close({ runBeforeUnload: true });
    await page.waitForEvent('close');
    assert.equal(questions.at(-1), 'beforeunload: ');
    assert.deepEqual(unexpected(errors), []);
    await context.close();
  });
});
