// The reader's place on the list: Back from an article returns to the same filters, cards and
// position, and a further page that fails says so at the end of the list, with "Try again".
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { openPage, serverAndBrowserForFile } from './harness.mjs';

const app = serverAndBrowserForFile();

const cardLinks = (page) => page.locator('.content-card h2 a').evaluateAll((links) => links.map((a) => a.getAttribute('href')));

test('Back from an article deep in the list returns to the same filters, cards and position', async () => {
  const { context, page, errors } = await openPage(app.browser, { viewport: { width: 1280, height: 800 } });
  await page.goto(`${app.server.url}/content`);
  await page.getByLabel('Status').selectOption('published');
  await page.locator('.content-card').nth(19).waitFor();
  for (let i = 0; i < 30 && (await page.locator('.content-card').count()) < 90; i++) {
    await page.mouse.wheel(0, 4000);
    await page.waitForTimeout(60);
  }
  await page.getByText('Loading content…').waitFor({ state: 'detached' });
  const before = { links: await cardLinks(page), y: await page.evaluate(() => window.scrollY) };
  assert.ok(before.links.length >= 80, `only ${before.links.length} cards`);

  // The card nearest the middle of the screen.
  const target = await page.evaluate(() => {
    const links = [...document.querySelectorAll('.content-card h2 a')];
    return links.find((a) => a.getBoundingClientRect().top > innerHeight / 2).getAttribute('href');
  });
  await page.locator(`.content-card h2 a[href="${target}"]`).click();
  await page.locator('.detail-heading h1').waitFor();
  assert.equal(await page.evaluate(() => window.scrollY), 0);

  await page.goBack();
  await page.locator('.content-card').first().waitFor();
  assert.equal(await page.getByLabel('Status').inputValue(), 'published');
  assert.deepEqual(await cardLinks(page), before.links);
  assert.ok(Math.abs((await page.evaluate(() => window.scrollY)) - before.y) <= 2);
  assert.equal(await page.evaluate(() => document.activeElement.getAttribute('href')), target);
  assert.deepEqual(errors, []);
  await context.close();
});

test('a further page that fails shows the error at the end of the list, and "Try again" loads it', async () => {
  const { context, page, errors } = await openPage(app.browser, { viewport: { width: 1280, height: 800 } });
  // The second page meets a proxy that has lost the server; the first and the rest get through.
  const second = (url) => url.pathname === '/api/content' && url.searchParams.get('offset') === '20';
  await page.route((url) => second(url), (route) => route.fulfill({
    status: 502, contentType: 'text/html', body: '<html><body><h1>502 Bad Gateway</h1></body></html>',
  }));
  await page.goto(`${app.server.url}/content`);
  await page.locator('.content-card').nth(19).waitFor();
  await page.mouse.wheel(0, 20000);
  const alert = page.getByRole('alert');
  await alert.waitFor();
  assert.equal(await alert.locator('p').textContent(),
    'The server is not answering properly just now (status 502). Please try again in a moment.');
  assert.ok(await alert.isVisible());
  const box = await alert.boundingBox();
  assert.ok(box.y >= 0 && box.y + box.height <= 800, 'the error is on the screen');
  assert.ok(await page.evaluate(() =>
    document.querySelector('.error').compareDocumentPosition(document.querySelector('.content-card:last-child')) ===
      Node.DOCUMENT_POSITION_PRECEDING), 'the error comes after the cards');
  assert.equal(await page.getByText('Loading more…').count(), 0);
  assert.equal(await page.locator('.content-card').count(), 20);

  await page.unrouteAll();
  await alert.getByRole('button', { name: 'Try again' }).click();
  await page.locator('.content-card').nth(39).waitFor();
  assert.equal(await page.getByRole('alert').count(), 0);
  // The browser reports the 502 itself; nothing else went wrong.
  assert.deepEqual(errors.filter((e) => !/status of 502/.test(e)), []);
  await context.close();
});
