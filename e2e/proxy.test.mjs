// Two people through the deployment kit's nginx site, in the browser against the real executable:
// Debian's nginx serves deploy/nginx/vemra-server.conf over TLS on a loopback port, in front of
// the server and of a stand-in sign-in gateway that knows alice and bob by their cookie. Nobody
// sends identity headers of their own: the site asks the gateway and tells the server who it is.
// alice is an editor, bob an author.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { chmodSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, test } from 'node:test';
import { freePort, launchBrowser, listening, openPage, startServer } from './harness.mjs';

const kit = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'deploy');
const token = 'proxy-e2e-token';
const sessions = { 'alice-signed-in': 'alice', 'bob-signed-in': 'bob' };

/** The sign-in gateway: 204 naming the person of a known session cookie, 401 for anyone else. */
async function startGateway() {
  const gateway = http.createServer((request, reply) => {
    const session = /(?:^|;\s*)session=([^;]*)/.exec(request.headers.cookie ?? '')?.[1];
    const person = request.url === '/check' ? sessions[session] : undefined;
    reply.writeHead(person ? 204 : 401, person ? { 'X-Auth-Request-User': person } : {}).end();
  });
  await new Promise((resolve) => gateway.listen(0, '127.0.0.1', resolve));
  return gateway;
}

/** The kit's site with its files in `work`, TLS on `port` and the upstreams at the given ports. */
function writeSite(work, port, backendPort, gatewayPort) {
  const site = readFileSync(path.join(kit, 'nginx', 'vemra-server.conf'), 'utf8')
    .replaceAll('/etc/ssl/vemra/', `${work}/ssl/`)
    .replaceAll('/etc/nginx/vemra/', `${work}/`)
    .replace('listen 80;', `listen unix:${work}/http.sock;`)
    .replace('listen 443 ssl http2;', `listen 127.0.0.1:${port} ssl http2;`)
    .replace(/^.*listen \[::\].*\n/gm, '')
    .replace('server 127.0.0.1:8080;', `server 127.0.0.1:${backendPort};`)
    .replace('server 127.0.0.1:4180;', `server 127.0.0.1:${gatewayPort};`);
  const active = site.split('\n').filter((line) => !/^\s*#/.test(line)).join('\n');
  assert.doesNotMatch(active, /\/etc\//, 'the site refers to files the test does not provide');
  assert.match(active, new RegExp(`listen 127\\.0\\.0\\.1:${port} ssl`));
  writeFileSync(path.join(work, 'site.conf'), site);
  writeFileSync(path.join(work, 'nginx.conf'), [
    `pid ${work}/nginx.pid;`,
    `error_log ${work}/logs/error.log;`,
    'daemon off;',
    'events {}',
    `http { access_log off; include ${work}/site.conf; }`,
    '',
  ].join('\n'));
}

function run(command, args) {
  return new Promise((resolve, reject) => {
    const child = spawn(command, args, { stdio: ['ignore', 'ignore', 'pipe'] });
    let log = '';
    child.stderr.on('data', (chunk) => (log += chunk));
    child.once('error', reject);
    child.once('exit', (code) => (code === 0 ? resolve() : reject(new Error(`${command}: ${log}`))));
  });
}

async function stopNginx(child) {
  if (child.exitCode === null && child.signalCode === null) {
    child.kill('SIGTERM'); // the master stops its workers, which also hold the port
    await new Promise((r) => child.once('exit', r));
  }
}

const app = {};
before(async () => {
  app.work = mkdtempSync(path.join(os.tmpdir(), 'vemra-proxy-'));
  chmodSync(app.work, 0o755); // nginx's workers run as another user when it is started by root
  mkdirSync(path.join(app.work, 'ssl'));
  mkdirSync(path.join(app.work, 'logs'));
  await run('openssl', ['req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-days', '1',
    '-subj', '/CN=backlog.example.org', '-keyout', path.join(app.work, 'ssl', 'privkey.pem'),
    '-out', path.join(app.work, 'ssl', 'fullchain.pem')]);
  const tokenConf = readFileSync(path.join(kit, 'nginx', 'sso-token.conf.example'), 'utf8')
    .replace('REPLACE-WITH-THE-SHARED-TOKEN', token);
  assert.match(tokenConf, new RegExp(`^set \\$vemra_sso_token "${token}";$`, 'm'));
  writeFileSync(path.join(app.work, 'sso-token.conf'), tokenConf);
  app.gateway = await startGateway();

  app.server = await startServer({
    VEMRA_PROFILE: 'sso',
    VEMRA_SSO_TOKEN: token,
    VEMRA_SSO_USER_HEADER: 'X-SSO-User',
    VEMRA_EDITORS: 'alice',
  });

  // nginx cannot be told port 0: a port free when chosen may be taken before nginx binds it, and
  // then nginx ends and is started again on another.
  const log = path.join(app.work, 'logs', 'error.log');
  for (let attempt = 1; ; attempt++) {
    const port = await freePort();
    app.site = `https://127.0.0.1:${port}`;
    writeSite(app.work, port, new URL(app.server.url).port, app.gateway.address().port);
    app.nginx = spawn('nginx', ['-p', app.work, '-e', log, '-c', path.join(app.work, 'nginx.conf')],
      { stdio: 'ignore' });
    if (await listening(app.nginx, port)) break;
    if (attempt === 5) throw new Error(`nginx did not start:\n${readFileSync(log, 'utf8')}`);
  }
  app.browser = await launchBrowser();
});
after(async () => {
  await app.browser?.close();
  if (app.nginx) await stopNginx(app.nginx);
  await app.server?.stop();
  await new Promise((r) => (app.gateway ? app.gateway.close(r) : r()));
  rmSync(app.work, { recursive: true, force: true });
});

/** A browser as the person of `session` at the gateway; without one, an anonymous reader. */
async function browserAs(session) {
  const opened = await openPage(app.browser, { ignoreHTTPSErrors: true });
  if (session) await opened.context.addCookies([{ name: 'session', value: session, url: app.site }]);
  return opened;
}

/** Writes an article through the site with the browser's cookie; returns its slug. */
async function write(person, article) {
  const reply = await person.context.request.post(`${app.site}/api/content`, { data: article });
  assert.equal(reply.status(), 201, await reply.text());
  return (await reply.json()).slug;
}

// Outside the demo profile the demo account list answers 404, which the browser reports.
const notFound = (errors) => errors.filter((e) => !/status of 404/.test(e));

test("through the site, the editor changes an author's article, the author not hers, and drafts stay theirs", async () => {
  const bob = await browserAs('bob-signed-in');
  const alice = await browserAs('alice-signed-in');
  const bobs = await write(bob, { title: 'Budget draft', body: 'Numbers to come.', status: 'draft' });
  const alices = await write(alice, { title: 'Style guide', body: 'Short sentences.', status: 'published' });
  const alicesDraft = await write(alice, { title: 'Reorganisation', body: 'Not yet.', status: 'draft' });

  // bob may change his own article but not alice's.
  await bob.page.goto(`${app.site}/content/${bobs}`);
  await bob.page.getByRole('heading', { level: 1, name: 'Budget draft' }).waitFor();
  await bob.page.getByRole('button', { name: 'Edit' }).waitFor();
  await bob.page.goto(`${app.site}/content/${alices}`);
  await bob.page.getByRole('heading', { level: 1, name: 'Style guide' }).waitFor();
  assert.equal(await bob.page.getByRole('button', { name: 'Edit' }).count(), 0);

  await alice.page.goto(`${app.site}/content/${bobs}`);
  await alice.page.getByRole('button', { name: 'Edit' }).click();
  await alice.page.getByLabel('Title').fill('Budget draft, checked');
  await alice.page.getByRole('button', { name: 'Save changes' }).click();
  await alice.page.getByRole('heading', { level: 1, name: 'Budget draft, checked' }).waitFor();
  await alice.page.goto(`${app.site}/content/${bobs}/history`);
  await alice.page.getByText('by alice').waitFor();
  await alice.page.getByText('by bob').waitFor();

  const reader = await browserAs();
  await reader.page.goto(`${app.site}/content`);
  await reader.page.getByRole('heading', { name: 'Style guide' }).waitFor();
  const titles = await reader.page.locator('.content-card h2').allTextContents();
  assert.deepEqual(titles.filter((t) => /Budget|Reorganisation/.test(t)), []);
  for (const slug of [bobs, alicesDraft]) {
    await reader.page.goto(`${app.site}/content/${slug}`);
    await reader.page.getByText('Article not found').waitFor();
  }
  for (const person of [bob, alice, reader]) {
    assert.deepEqual(notFound(person.errors), []);
    await person.context.close();
  }
});
