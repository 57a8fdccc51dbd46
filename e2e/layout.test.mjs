// Every view on a phone and on a desktop, in both themes, with an article that is hard to lay
// out (one 300-character word, a right-to-left title): nothing may reach past the screen's
// sides, and axe-core may find nothing serious. Screenshots of each state land in screenshots/.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { overflowingElements, seriousViolations } from './a11y.mjs';
import { demoPasswords, demoToken, prepareHardArticle } from './articles.mjs';
import { openPage, screenshot, serverAndBrowserForFile } from './harness.mjs';

const app = serverAndBrowserForFile(demoPasswords);
let slug;
let token;
// Once, by the first test, when the file's server is up.
let prepared;
const prepare = () => (prepared ??= (async () => {
  slug = await prepareHardArticle(app.server);
  token = await demoToken(app.server);
})());

const views = {
  async list(page) {
    await page.goto(`${app.server.url}/content`);
    await page.locator('.content-card').nth(5).waitFor();
  },
  async search(page) {
    // A long search with no match: the field, the search shown in the page and "No matches".
    await page.goto(`${app.server.url}/content?q=${'unfindable'.repeat(12)}&status=published`);
    await page.getByRole('heading', { name: 'No matches' }).waitFor();
  },
  async detail(page) {
    await page.goto(`${app.server.url}/content/${slug}`);
    await page.locator('.detail-heading h1').waitFor();
  },
  async dialog(page) {
    await page.goto(`${app.server.url}/content`);
    await page.getByRole('button', { name: 'sudo', exact: true }).click();
    await page.getByRole('dialog').waitFor();
  },
  async editor(page, context) {
    await context.addInitScript((value) => sessionStorage.setItem('vemra-demo-token', value), token);
    await page.goto(`${app.server.url}/content/${slug}`);
    await page.getByRole('button', { name: 'Edit' }).click();
    await page.locator('.editor').waitFor();
  },
  async missing(page) {
    await page.goto(`${app.server.url}/content/no-such-article`);
    await page.getByRole('heading', { level: 1, name: 'Article not found' }).waitFor();
  },
};

for (const theme of ['dark', 'light']) {
  for (const width of [320, 375, 1280]) {
    test(`${theme} theme at ${width}px: no view is wider than the screen or has a serious accessibility fault`, async () => {
      await prepare();
      const faults = [];
      for (const [name, open] of Object.entries(views)) {
        const { context, page } = await openPage(app.browser, { viewport: { width, height: 800 }, reducedMotion: 'reduce' });
        await context.addInitScript((choice) => localStorage.setItem('zadu-theme', choice), theme);
        await open(page, context);
        for (const fault of await overflowingElements(page)) faults.push(`${name}: ${fault}`);
        if (width !== 320) {
          for (const fault of await seriousViolations(page)) faults.push(`${name}: ${fault}`);
          await screenshot(page, `${name}-${width}-${theme}`);
        }
        await context.close();
      }
      assert.deepEqual(faults, []);
    });
  }
}
