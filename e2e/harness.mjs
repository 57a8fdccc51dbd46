// Browser test rig: starts the built executable on a free loopback port with an environment of
// the test's choosing, and drives Debian's Chromium through playwright-core. Console errors and
// uncaught page errors are collected so that tests can fail on them.
import { spawn } from 'node:child_process';
import { accessSync, constants, mkdirSync, readFileSync, readdirSync, readlinkSync } from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before } from 'node:test';
import { chromium } from 'playwright-core';

const here = path.dirname(fileURLToPath(import.meta.url));
export const screenshotDir = path.join(here, 'screenshots');

function findOnPath(name) {
  for (const dir of (process.env.PATH ?? '').split(':')) {
    const candidate = path.join(dir, name);
    try {
      accessSync(candidate, constants.X_OK);
      return candidate;
    } catch {
      // not in this folder
    }
  }
  return undefined;
}

export function freePort() {
  return new Promise((resolve, reject) => {
    const probe = net.createServer();
    probe.once('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

// Whether process `pid` holds the socket listening on 127.0.0.1:port: /proc/net/tcp lists the
// listeners (state 0A) with their inodes, the address as a little-endian machine prints it, and
// the process's descriptors name the sockets it holds.
function listensOn(pid, port) {
  const local = `0100007F:${port.toString(16).toUpperCase().padStart(4, '0')}`;
  const listener = readFileSync('/proc/net/tcp', 'utf8')
    .split('\n')
    .map((line) => line.trim().split(/\s+/))
    .find((fields) => fields[1] === local && fields[3] === '0A');
  if (!listener) return false;
  try {
    return readdirSync(`/proc/${pid}/fd`).some((fd) => {
      try {
        return readlinkSync(`/proc/${pid}/fd/${fd}`) === `socket:[${listener[9]}]`;
      } catch {
        return false; // closed while we looked
      }
    });
  } catch {
    return false; // the process has ended
  }
}

// Waits until the child listens on the port itself; false when it ended first (most likely
// another process took the port between the choice and the bind).
export async function listening(child, port) {
  const deadline = Date.now() + 30_000;
  while (Date.now() < deadline) {
    if (child.exitCode !== null || child.signalCode !== null) return false;
    if (listensOn(child.pid, port)) return true;
    await new Promise((r) => setTimeout(r, 10));
  }
  child.kill('SIGKILL');
  throw new Error('server did not listen in time');
}

async function waitForHealth(url, child) {
  const deadline = Date.now() + 15_000;
  while (Date.now() < deadline) {
    if (child.exitCode !== null) throw new Error(`server exited with status ${child.exitCode}`);
    try {
      const reply = await fetch(`${url}/health`);
      if (reply.ok) return;
    } catch {
      // not listening yet
    }
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error('server did not answer /health in time');
}

const startAttempts = 5;

export const serverBinary =
  process.env.VEMRA_SERVER_BIN ?? path.join(here, '..', 'build', 'release', 'vemra-server');

// Starts the server; `env` is added to a minimal environment (TZ and PATH kept). `binary` and
// `cwd` default to the built executable and this folder. A free port can be taken by another
// process before the server binds it, and whatever answers there then is not this server: the
// start counts once the server holds the port itself, and is tried again on a fresh port when it
// ended first.
export async function startServer(env = {}, { binary = serverBinary, cwd = here } = {}) {
  for (let attempt = 1; ; attempt++) {
    const port = await freePort();
    const url = `http://127.0.0.1:${port}`;
    const log = [];
    const child = spawn(binary, [], {
      cwd,
      env: { PATH: process.env.PATH, TZ: process.env.TZ ?? 'UTC', VEMRA_HTTP_ADDR: `127.0.0.1:${port}`, ...env },
      stdio: ['ignore', 'ignore', 'pipe'],
    });
    child.stderr.setEncoding('utf8');
    child.stderr.on('data', (chunk) => log.push(chunk));
    if (!(await listening(child, port))) {
      if (attempt < startAttempts) continue;
      throw new Error(`server ended before it listened:\n${log.join('')}`);
    }
    await waitForHealth(url, child);
    return {
      url,
      log: () => log.join(''),
      async stop() {
        if (child.exitCode === null) {
          child.kill('SIGKILL');
          await new Promise((r) => child.once('exit', r));
        }
      },
    };
  }
}

export async function launchBrowser() {
  const executablePath = process.env.VEMRA_CHROMIUM ?? findOnPath('chromium');
  if (!executablePath) throw new Error('chromium not found on PATH (or set VEMRA_CHROMIUM)');
  return chromium.launch({
    executablePath,
    headless: true,
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
  });
}

// A fresh page whose console errors and page errors are collected in `errors`. Its system prefers
// the dark palette unless `options` say otherwise (with nothing stored, the page follows it).
export async function openPage(browser, options = {}) {
  const context = await browser.newContext({ colorScheme: 'dark', ...options });
  const page = await context.newPage();
  const errors = [];
  page.on('console', (msg) => {
    if (msg.type() === 'error') errors.push(msg.text());
  });
  page.on('pageerror', (err) => errors.push(err.message));
  return { context, page, errors };
}

export async function screenshot(page, name) {
  mkdirSync(screenshotDir, { recursive: true });
  await page.screenshot({ path: path.join(screenshotDir, `${name}.png`), fullPage: false });
}

// One server and one browser for a whole test file: started before its first test and stopped
// after its last. Read `app.server` and `app.browser` inside the tests.
export function serverAndBrowserForFile(env = {}) {
  const app = {};
  before(async () => {
    app.server = await startServer(env);
    app.browser = await launchBrowser();
  });
  after(async () => {
    await app.browser?.close();
    await app.server?.stop();
  });
  return app;
}
