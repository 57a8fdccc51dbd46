// Articles written in Markdown, read in the browser against the real executable: the server's
// rendering in the page before and without the script, the application taking it over, the code
// blocks and tables at phone and desktop widths in both themes, the editor's preview, and 404
// for pages that are not there. The page's content security policy is in force throughout.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { overflowingElements, seriousViolations } from './a11y.mjs';
import { demoPasswords, demoToken } from './articles.mjs';
import { openPage, screenshot, serverAndBrowserForFile } from './harness.mjs';

const app = serverAndBrowserForFile(demoPasswords);
// A failed load of an expected 404 reply is the browser's report, not the page's fault.
const unexpected = (errors) => errors.filter((e) => !/status of 404/.test(e));

const longCommand = `journalctl --unit=backlog.service --since=yesterday ${'--output=short-precise '.repeat(12)}`;
const body = [
  '## Why rotate at all',
  'Keeping **everything** fills the disk; test the rules with `logrotate -d` and read the [manual page](https://man.example/logrotate).',
  '- keep 14 days\n- compress the rest\n- [x] tested',
  '```sh\n' + longCommand + '\n```',
  '| unit | keep | compress | rotate | size | owner | group | mode |\n|---|---|---|---|---|---|---|---|\n' +
    '| backlog | 14 days | delayed | daily | 100M | backlog | adm | 0640 |',
  '<script>window.injected = true</script>',
  '[not a link](javascript:window.injected=true)',
].join('\n\n');

let slug;
async function markdownArticle() {
  if (slug) return slug;
  const token = await demoToken(app.server);
  const reply = await fetch(`${app.server.url}/api/content`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${token}` },
    body: JSON.stringify({ title: 'Rotating logs', summary: 'Keep what you need.', body, status: 'published' }),
  });
  assert.equal(reply.status, 201);
  slug = (await reply.json()).slug;
  return slug;
}

test('a reader on a slow line sees the article before the script has loaded, and the script takes it over in place', async () => {
  const article = await markdownArticle();
  const { context, page, errors } = await openPage(app.browser);
  const cdp = await context.newCDPSession(page);
  await cdp.send('Network.emulateNetworkConditions', {
    offline: false, latency: 150, downloadThroughput: (1.6e6 / 8), uploadThroughput: (0.75e6 / 8),
  });
  let releaseScript;
  const scriptHeld = new Promise((resolve) => (releaseScript = resolve));
  await page.route(/\/assets\/index-.*\.js$/, async (route) => {
    await scriptHeld;
    await route.continue();
  });
  // Whether the article's heading was ever missing once it had shown, or a loading card shown.
  await context.addInitScript(() => {
    window.flashes = [];
    let shown = false;
    new MutationObserver(() => {
      const heading = document.querySelector('h1')?.textContent === 'Rotating logs';
      if (heading) shown = true;
      else if (shown) window.flashes.push('heading gone');
      if (document.body?.textContent.includes('Loading content')) window.flashes.push('loading');
    }).observe(document, { childList: true, subtree: true, characterData: true });
  });
  const articleReads = [];
  page.on('request', (r) => {
    if (new URL(r.url()).pathname === `/api/content/${article}`) articleReads.push(r.url());
  });
  const response = await page.goto(`${app.server.url}/content/${article}`, { waitUntil: 'commit' });
  assert.equal(response.status(), 200);
  const heading = page.getByRole('heading', { level: 1, name: 'Rotating logs' });
  await heading.waitFor();
  await page.getByRole('heading', { level: 2, name: 'Why rotate at all' }).waitFor();
  assert.equal(await page.locator('.header').count(), 0, 'the script has not run yet');

  releaseScript();
  await page.locator('.header').waitFor();
  await page.getByRole('button', { name: 'Copy' }).waitFor();
  assert.equal(await heading.count(), 1);
  assert.deepEqual(await page.evaluate(() => window.flashes), []);
  assert.deepEqual(articleReads, [], 'the page\'s own article is not loaded again');
  assert.equal(await page.evaluate(() => window.injected), undefined);
  assert.deepEqual(unexpected(errors), []);
  await context.close();
});

test('with scripts off the article reads in full, and missing pages answer 404', async () => {
  const article = await markdownArticle();
  const { context, page } = await openPage(app.browser, { javaScriptEnabled: false });
  const response = await page.goto(`${app.server.url}/content/${article}`);
  assert.equal(response.status(), 200);
  const text = await page.locator('article').innerText();
  for (const part of ['Rotating logs', 'Keep what you need.', 'by zadu', 'Why rotate at all', 'keep 14 days', 'logrotate -d']) {
    assert.ok(text.includes(part), part);
  }
  assert.equal(await page.getByRole('link', { name: 'manual page' }).getAttribute('href'), 'https://man.example/logrotate');
  assert.equal(await page.getByText('not a link').evaluate((el) => el.closest('a')), null);
  for (const path of ['/content/no-such-article', '/nonsense', '/content/x/y/z/w']) {
    assert.equal((await page.goto(`${app.server.url}${path}`)).status(), 404, path);
  }
  for (const path of ['/content', '/write', `/content/${article}/history`]) {
    assert.equal((await page.goto(`${app.server.url}${path}`)).status(), 200, path);
  }
  await context.close();
});

test('a deleted article and an unknown path show the not-found page with 404', async () => {
  const token = await demoToken(app.server);
  const created = await fetch(`${app.server.url}/api/content`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${token}` },
    body: JSON.stringify({ title: 'Short lived', summary: 'S', body: 'B', status: 'published' }),
  });
  const gone = (await created.json()).slug;
  const removed = await fetch(`${app.server.url}/api/content/${gone}`, { method: 'DELETE', headers: { Authorization: `Bearer ${token}` } });
  assert.equal(removed.status, 204);
  const { context, page, errors } = await openPage(app.browser);
  assert.equal((await page.goto(`${app.server.url}/content/${gone}`)).status(), 404);
  await page.getByRole('heading', { level: 1, name: 'Article not found' }).waitFor();
  assert.equal((await page.goto(`${app.server.url}/nonsense`)).status(), 404);
  await page.getByRole('heading', { level: 1, name: 'Page not found' }).waitFor();
  assert.deepEqual(unexpected(errors), []);
  await context.close();
});

for (const width of [320, 375, 1280]) {
  for (const colorScheme of ['dark', 'light']) {
    test(`code scrolls inside its block and tables within the column at ${width} px, ${colorScheme}`, async () => {
      const article = await markdownArticle();
      const { context, page, errors } = await openPage(app.browser, { viewport: { width, height: 900 }, colorScheme });
      await page.goto(`${app.server.url}/content/${article}`);
      await page.getByRole('button', { name: 'Copy' }).waitFor();
      assert.deepEqual(await overflowingElements(page), []);
      const scrolls = (selector) => page.locator(selector).evaluate((el) => ({
        scrolls: el.scrollWidth > el.clientWidth,
        overflow: getComputedStyle(el).overflowX,
        font: getComputedStyle(el).fontFamily,
      }));
      const code = await scrolls('.article-body pre');
      assert.equal(code.scrolls, true);
      assert.equal(code.overflow, 'auto');
      assert.match(code.font, /monospace/);
      assert.equal((await scrolls('.article-body table')).overflow, 'auto');
      if (width === 320) assert.equal((await scrolls('.article-body table')).scrolls, true);
      assert.deepEqual(await seriousViolations(page), []);
      await screenshot(page, `markdown-${width}-${colorScheme}`);
      assert.deepEqual(unexpected(errors), []);
      await context.close();
    });
  }
}

test('Copy puts the code on the clipboard', async () => {
  const article = await markdownArticle();
  const { context, page, errors } = await openPage(app.browser);
  await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: app.server.url });
  await page.goto(`${app.server.url}/content/${article}`);
  await page.getByRole('button', { name: 'Copy' }).click();
  await page.getByRole('button', { name: 'Copied' }).waitFor();
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), `${longCommand}\n`);
  assert.deepEqual(unexpected(errors), []);
  await context.close();
});

test('the editor previews the body as readers will get it, by keyboard', async () => {
  const token = await demoToken(app.server);
  const { context, page, errors } = await openPage(app.browser, { viewport: { width: 375, height: 800 } });
  await context.addInitScript((value) => sessionStorage.setItem('vemra-demo-token', value), token);
  await page.goto(`${app.server.url}/write`);
  await page.getByLabel('Body', { exact: true }).fill('## Preview me\n\n- one\n- two\n\n<img src=x onerror="window.injected=1">');
  const write = page.getByRole('tab', { name: 'Write' });
  await write.focus();
  await page.keyboard.press('ArrowRight');
  await page.getByRole('heading', { level: 2, name: 'Preview me' }).waitFor();
  assert.equal(await page.getByRole('tab', { name: 'Preview' }).getAttribute('aria-selected'), 'true');
  assert.equal(await page.locator('.body-preview li').count(), 2);
  assert.equal(await page.evaluate(() => window.injected), undefined);
  assert.deepEqual(await seriousViolations(page), []);
  await page.keyboard.press('ArrowLeft');
  assert.equal(await page.getByLabel('Body', { exact: true }).isVisible(), true);
  assert.deepEqual(unexpected(errors), []);
  await context.close();
});
