// What the web edition's page tests share: a reference server of their own (free loopback port, fresh
// database) serving the built page, Debian's Chromium started headless with a fresh profile, and the
// game's files and pictures read back from the page.
'use strict';
const { spawn, execFileSync } = require('child_process');
const fs = require('fs');
const net = require('net');
const os = require('os');
const path = require('path');
const puppeteer = require('puppeteer-core');
const { PNG } = require('pngjs');

const repo = path.resolve(__dirname, '..', '..', '..');

function freePort() {
  return new Promise((resolve, reject) => {
    const s = net.createServer();
    s.once('error', reject);
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });
}

async function startServer(build, work) {
  const port = await freePort();
  const log = fs.openSync(path.join(work, 'server.log'), 'w');
  const child = spawn(path.join(build, 'bin', 'honeycomb-server'),
    ['--host', '127.0.0.1', '--port', String(port), '--db', path.join(work, 'server.db'),
      '--config', path.join(repo, 'scripts', 'local-server.json'), '--web-root', path.join(build, 'web')],
    { stdio: ['ignore', log, log] });
  const url = `http://127.0.0.1:${port}/`;
  for (let i = 0; i < 100; ++i) {
    if (child.exitCode !== null) throw new Error('the server ended: ' + fs.readFileSync(path.join(work, 'server.log'), 'utf8'));
    try {
      const r = await fetch(url);
      if (r.ok) return { url, stop: () => child.kill() };
    } catch (e) { /* not up yet */ }
    await new Promise((r) => setTimeout(r, 100));
  }
  child.kill();
  throw new Error('the server did not answer');
}

async function startBrowser(work) {
  const profile = fs.mkdtempSync(path.join(work, 'profile-'));
  const args = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--user-data-dir=' + profile,
    // WebGL on the CPU (SwiftShader): a headless browser without a GPU has no other.
    '--enable-unsafe-swiftshader'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return puppeteer.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: true,
    args, ignoreDefaultArgs: ['--enable-automation'] });
}

// A page whose console lines are kept (the game's log goes there).
async function openPage(browser, url, width = 720, height = 1280, scale = 1) {
  const page = await browser.newPage();
  await page.setViewport({ width, height, deviceScaleFactor: scale, hasTouch: true, isMobile: true });
  page.log = [];
  page.on('console', (m) => page.log.push(m.text()));
  page.on('pageerror', (e) => page.log.push('pageerror: ' + e.message));
  await page.goto(url, { waitUntil: 'load' });
  return page;
}

async function waitForLog(page, pattern, timeoutMs = 20000) {
  const start = Date.now();
  while (Date.now() - start < timeoutMs) {
    if (page.log.some((l) => pattern.test(l))) return;
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error(`no log line like ${pattern} within ${timeoutMs} ms; the page logged:\n` + page.log.join('\n'));
}

// A file of the page's file system (the game's screenshots, the save store) once it exists.
async function readPageFile(page, file, timeoutMs = 20000) {
  const start = Date.now();
  while (Date.now() - start < timeoutMs) {
    const b64 = await page.evaluate((f) => {
      try {
        const bytes = FS.readFile(f);
        let s = '';
        for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
        return btoa(s);
      } catch (e) { return null; }
    }, file);
    if (b64) return Buffer.from(b64, 'base64');
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error(`${file} did not appear in the page's files; the page logged:\n` + page.log.join('\n'));
}

// The native headless game's screenshot with the same flags.
function nativeShot(build, work, name, flags, at) {
  const out = path.join(work, name + '.png');
  execFileSync(path.join(build, 'bin', 'honeycomb'),
    ['--headless', '--data-dir', path.join(work, name + '-data'), ...flags,
      '--quit-after', String(at + 0.1), '--screenshot-at', `${at}:${out}`],
    { env: { ...process.env, SDL_VIDEODRIVER: 'dummy', SDL_AUDIODRIVER: 'dummy' }, stdio: 'ignore' });
  return fs.readFileSync(out);
}

// Peak signal-to-noise ratio of two PNGs of one size over their RGB channels, in dB; over the rows
// from `top` to `bottom` only when given.
function psnr(a, b, top = 0, bottom = Infinity) {
  const x = PNG.sync.read(a), y = PNG.sync.read(b);
  if (x.width !== y.width || x.height !== y.height)
    throw new Error(`pictures of different sizes: ${x.width}x${x.height} and ${y.width}x${y.height}`);
  let sum = 0;
  const first = Math.max(0, top) * x.width * 4, last = Math.min(x.height, bottom) * x.width * 4;
  for (let i = first; i < last; i += 4)
    for (let c = 0; c < 3; ++c) {
      const d = x.data[i + c] - y.data[i + c];
      sum += d * d;
    }
  const mse = sum / ((last - first) / 4 * 3);
  return mse === 0 ? Infinity : 10 * Math.log10((255 * 255) / mse);
}

// A tap by touch (CDP's touch events, as a phone's finger) at design pixels of a 720 x 1280 page.
async function touchTap(page, x, y) {
  const client = await page.target().createCDPSession();
  await client.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x, y }] });
  await new Promise((r) => setTimeout(r, 80));
  await client.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
}

// A fresh folder for one run's server, browser profile and pictures, inside `base` (the build tree, so
// that nothing is left outside it and a failed run can be looked at).
function workFolder(name, base) {
  fs.mkdirSync(base, { recursive: true });
  return fs.mkdtempSync(path.join(base, 'honeycomb-web-' + name + '-'));
}

module.exports = { repo, startServer, startBrowser, openPage, waitForLog, readPageFile, nativeShot, psnr, touchTap, workFolder };
