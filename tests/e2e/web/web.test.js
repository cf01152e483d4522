// The web edition in headless Chromium, served by a reference server of its own.
// usage: node --test tests/e2e/web/  (BUILD=build by default; the page in BUILD/web, the native game and
// the server in BUILD/bin)
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const h = require('./harness');

const build = path.resolve(h.repo, process.env.BUILD || 'build');
const deterministic = ['seed=1', 'fixed-dt=0.0166667', 'server=none', 'time-host=none'];

// Design pixels of the start screen: the agreement's box and the start button.
const kAgreement = [115, 1184];
const kStart = [360, 978];

let server, browser, work;
test.before(async () => {
  work = h.workFolder('page', path.join(build, 'tests', 'web'));
  server = await h.startServer(build, work);
  browser = await h.startBrowser(work);
});
test.after(async () => {
  if (browser) await browser.close();
  if (server) server.stop();
});

async function pageShot(page) {
  return Buffer.from(await page.screenshot({ type: 'png' }));
}

// The page's picture once `holds` says yes of it (looked at every 300 ms), or the last one after
// `timeoutMs`: a loaded machine draws later, never differently.
async function shotWhen(page, holds, timeoutMs = 20000) {
  const end = Date.now() + timeoutMs;
  let shot;
  do {
    shot = await pageShot(page);
    if (holds(shot)) return shot;
    await new Promise((r) => setTimeout(r, 300));
  } while (Date.now() < end);
  return shot;
}

test('the start screen is drawn as the native game draws it', async (t) => {
  const at = 1.5;
  const native = h.nativeShot(build, work, 'start', deterministic.flatMap((f) => ['--' + f.split('=')[0], f.split('=')[1]]), at);
  const page = await h.openPage(browser, server.url + '?' + [...deterministic, `screenshot-at=${at}:/tmp/start.png`].join('&'));
  const web = await h.readPageFile(page, '/tmp/start.png');
  const db = h.psnr(web, native);
  await page.close();
  t.diagnostic(`start screen: ${db.toFixed(1)} dB against the native frame`);
  assert.ok(db >= 35, `PSNR ${db.toFixed(1)} dB against the native frame, under 35`);
});

test('the agreement and the start button work by touch, and the agreement is kept over a reload', async () => {
  const page = await h.openPage(browser, server.url + '?edition=cash&host=sim&seed=1');
  await h.waitForLog(page, /font:/);
  await new Promise((r) => setTimeout(r, 1500));
  const start = await pageShot(page);
  await h.touchTap(page, ...kAgreement);
  await new Promise((r) => setTimeout(r, 400));
  await h.touchTap(page, ...kStart);
  const board = await shotWhen(page, (shot) => h.psnr(shot, start) < 20);
  assert.ok(h.psnr(board, start) < 20, 'the board did not replace the start screen');
  assert.ok(!page.log.some((l) => /pageerror/.test(l)), page.log.join('\n'));

  // Hidden behind another tab (the game saves as on a pause, and the page copies the store to
  // IndexedDB), shown again and reloaded: the store came back, so the agreement is ticked and the start
  // button alone opens the board.
  const other = await browser.newPage();
  await other.bringToFront();
  await new Promise((r) => setTimeout(r, 1000));
  assert.strictEqual(await page.evaluate(() => document.visibilityState), 'hidden');
  await page.bringToFront();
  await other.close();
  page.log.length = 0;
  await page.reload({ waitUntil: 'load' });
  await h.waitForLog(page, /font:/);
  await new Promise((r) => setTimeout(r, 1500));
  await h.touchTap(page, ...kStart);
  const again = await shotWhen(page, (shot) => h.psnr(shot, start) < 20);
  assert.ok(h.psnr(again, start) < 20, 'after the reload the start button did not open the board:\n' + page.log.join('\n'));
  await page.close();
});

test('the game API answers from the page\'s own origin', async () => {
  const page = await h.openPage(browser, server.url + '?edition=cash&host=sim&seed=2');
  await h.waitForLog(page, /action:login, data:\{"ec":0/);
  await page.close();
});

async function touchDrag(page, from, to, steps = 30) {
  const client = await page.target().createCDPSession();
  await client.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: from[0], y: from[1] }] });
  for (let i = 1; i <= steps; ++i) {
    const x = from[0] + ((to[0] - from[0]) * i) / steps, y = from[1] + ((to[1] - from[1]) * i) / steps;
    await client.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [{ x, y }] });
    await new Promise((r) => setTimeout(r, 20));
  }
  await client.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await client.detach();
}

test('a game hidden mid-way and its tab killed resumes as it was left', async (t) => {
  const url = server.url + '?scene=game&seed=3&server=none&time-host=none';
  const page = await h.openPage(browser, url);
  await h.waitForLog(page, /font:/);
  await new Promise((r) => setTimeout(r, 2000));
  const fresh = await pageShot(page);
  // The tutorial's first step: the left piece onto the glowing cells, which fills their row.
  await touchDrag(page, [120, 1000], [360, 680]);
  // Settled: the upper board (where the piece and the cleared row are) holds still between two looks.
  let last = fresh;
  const played = await shotWhen(page, (shot) => {
    const settled = h.psnr(shot, last, 240, 500) === Infinity && h.psnr(shot, fresh, 240, 500) < 30;
    last = shot;
    return settled;
  });
  assert.ok(h.psnr(played, fresh) < 30, 'the drag changed nothing on the board');
  // Another tab in front hides this one; then it is closed without its unload handlers, as a killed tab.
  const other = await browser.newPage();
  await other.setViewport({ width: 720, height: 1280, deviceScaleFactor: 1, hasTouch: true, isMobile: true });
  await other.bringToFront();
  await new Promise((r) => setTimeout(r, 1000));
  assert.strictEqual(await page.evaluate(() => document.visibilityState), 'hidden');
  await page.close({ runBeforeUnload: false });
  await other.goto(url, { waitUntil: 'load' });
  other.log = [];
  other.on('console', (m) => other.log.push(m.text()));
  await h.waitForLog(other, /font:/);
  const resumed = await shotWhen(other, (shot) => h.psnr(shot, played, 240, 500) === Infinity);
  // Kept in the work folder for a look when this fails.
  fs.writeFileSync(path.join(work, 'played.png'), played);
  fs.writeFileSync(path.join(work, 'resumed.png'), resumed);
  // The board's upper part holds the pieces placed, and no animated hint: it must be as it was left.
  const [top, bottom] = [240, 500];
  const db = h.psnr(resumed, played, top, bottom), freshDb = h.psnr(fresh, played, top, bottom);
  t.diagnostic(`resumed: ${db.toFixed(1)} dB against the board as left, a fresh board ${freshDb.toFixed(1)} dB`);
  assert.ok(db >= 40 && freshDb < 30, `the resumed board is not the board left (${db.toFixed(1)} dB; see ${work})`);
  await other.close();
});
