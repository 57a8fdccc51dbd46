// Articles the browser tests prepare through the API: an author signs in and edits one of their
// own, which also puts it first in the list.
import assert from 'node:assert/strict';

export const demoPasswords = {
  VEMRA_DEMO_PASSWORD_ZADU: 'zadu-e2e-pass',
  VEMRA_DEMO_PASSWORD_TUX: 'tux-e2e-pass',
  VEMRA_DEMO_PASSWORD_GOPHER: 'gopher-e2e-pass',
};
export const zaduArticle = 'built-with-ai'; // seeded, by zadu

export async function demoToken(server, username = 'zadu', password = demoPasswords.VEMRA_DEMO_PASSWORD_ZADU) {
  const reply = await fetch(`${server.url}/api/auth/sudo`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ username, password }),
  });
  assert.equal(reply.status, 200);
  return (await reply.json()).token;
}

// One unbroken 300-character word, as an address or identifier in technical writing is.
export const longWord = `https://example.test/${'a1b2c3d4e5'.repeat(28)}`.slice(0, 300);
export const rightToLeftTitle = 'مقالة عن أنظمة التشغيل والنواة';

/** Rewrites zadu's seeded article into one that is hard to lay out; returns its slug. */
export async function prepareHardArticle(server) {
  const token = await demoToken(server);
  const reply = await fetch(`${server.url}/api/content/${zaduArticle}`, {
    method: 'PUT',
    headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${token}` },
    body: JSON.stringify({
      title: rightToLeftTitle,
      summary: `A summary with ${longWord} inside it.`,
      body: `שלום עולם. The body holds ${longWord} and goes on.\n\nA second paragraph.`,
      status: 'published',
      badges: ['writing', longWord.slice(0, 90).toLowerCase()],
    }),
  });
  assert.equal(reply.status, 200, await reply.text());
  return zaduArticle;
}
