// The whole writing path by keyboard alone: sign in through the dialog, open an article, edit,
// remove a badge and save, with the focus on a sensible element after every step.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { demoPasswords, zaduArticle } from './articles.mjs';
import { openPage, serverAndBrowserForFile } from './harness.mjs';

const app = serverAndBrowserForFile(demoPasswords);

// What has the focus, as a reader of the page would name it.
const focused = (page) => page.evaluate(() => {
  const element = document.activeElement;
  const name = element.getAttribute('aria-label') || element.textContent.trim();
  return `${element.tagName.toLowerCase()} ${name}`.trim();
});

// Waits for the focus to settle on `target`: focus moves in an effect after the view renders.
async function expectFocus(page, target, timeoutMs = 2000) {
  const deadline = Date.now() + timeoutMs;
  let now = await focused(page);
  while (now !== target && Date.now() < deadline) {
    await page.waitForTimeout(25);
    now = await focused(page);
  }
  assert.equal(now, target);
}

// Presses Tab until the focus is on `target` (a `focused` description); fails after `limit` presses.
async function tabTo(page, target, limit = 80) {
  for (let i = 0; i < limit; i++) {
    if ((await focused(page)) === target) return;
    await page.keyboard.press('Tab');
  }
  assert.fail(`Tab never reached ${target}`);
}

test('signing in, opening, editing and saving an article by keyboard alone', async () => {
  const { context, page, errors } = await openPage(app.browser);
  const article = await (await fetch(`${app.server.url}/api/content/${zaduArticle}`)).json();
  await page.goto(`${app.server.url}/content`);
  await page.getByRole('button', { name: 'sudo', exact: true }).waitFor();

  await tabTo(page, 'button sudo');
  await page.keyboard.press('Enter');
  await page.getByRole('dialog', { name: 'zadu@backlog: ~' }).waitFor();
  await expectFocus(page, 'input Username');
  // The focus goes round inside the dialog, both ways, and never reaches the page behind it.
  const seen = [];
  for (let i = 0; i < 4; i++) {
    await page.keyboard.press('Tab');
    seen.push(await focused(page));
  }
  assert.deepEqual(seen, ['input Password', 'button Close sudo terminal', 'input Username', 'input Password']);
  for (let i = 0; i < 2; i++) await page.keyboard.press('Shift+Tab');
  await expectFocus(page, 'button Close sudo terminal');
  await page.keyboard.press('Shift+Tab');
  await expectFocus(page, 'input Password');
  await page.keyboard.press('Escape');
  assert.equal(await page.getByRole('dialog').count(), 0);
  await expectFocus(page, 'button sudo');

  await page.keyboard.press('Enter');
  await page.keyboard.type('zadu');
  await page.keyboard.press('Enter');
  await page.keyboard.type(demoPasswords.VEMRA_DEMO_PASSWORD_ZADU);
  await page.keyboard.press('Enter');
  await page.getByText('zadu · sudo').waitFor();
  assert.equal(await page.getByRole('dialog').count(), 0);
  await expectFocus(page, 'button logout');

  // Zadu's article is far down the list: narrow it with the badge filter, by keyboard too.
  await tabTo(page, 'input');
  await page.keyboard.type(article.badges[0]);
  await page.keyboard.press('Enter');
  await page.getByRole('link', { name: article.title }).waitFor();
  await tabTo(page, `a ${article.title}`);
  await page.keyboard.press('Enter');
  await page.getByRole('heading', { level: 1, name: article.title }).waitFor();
  await expectFocus(page, `h1 ${article.title}`);

  await tabTo(page, 'button Edit');
  await page.keyboard.press('Enter');
  await page.getByRole('heading', { level: 1, name: 'Edit article' }).waitFor();
  await expectFocus(page, 'input');
  assert.equal(await page.evaluate(() => document.activeElement.value), article.title);
  await page.keyboard.press('End');
  await page.keyboard.type(' (by keyboard)');

  const [first, second] = article.badges;
  await tabTo(page, `button Remove ${first}`);
  await page.keyboard.press('Enter');
  await expectFocus(page, `button Remove ${second}`);

  await tabTo(page, 'button Save changes');
  await page.keyboard.press('Enter');
  const saved = `${article.title} (by keyboard)`;
  await page.getByRole('heading', { level: 1, name: saved }).waitFor();
  await expectFocus(page, `h1 ${saved}`);
  const stored = await (await fetch(`${app.server.url}/api/content/${zaduArticle}`)).json();
  assert.equal(stored.title, saved);
  assert.ok(!stored.badges.includes(first));
  assert.deepEqual(errors, []);
  await context.close();
});
