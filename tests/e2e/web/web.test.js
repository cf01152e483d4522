// The web edition in headless Chromium, served by a reference server of its own.
// usage: node --test tests/e2e/web/  (BUILD=build by default; the page in BUILD/web, the native game and
// the server in BUILD/bin)
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const path = require('path');
const h = require('./harness');

const build = path.resolve(h.repo, process.env.BUILD || 'build');
const deterministic = ['seed=1', 'fixed-dt=0.0166667', 'server=none', 'time-host=none'];

// Design pixels of the start screen: the agreement's box and the start button.
const kAgreement = [115, 1184];
const kStart = [360, 978];

let server, browser, work;
test.before(async () => {
  work = h.workFolder('page');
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
  await new Promise((r) => setTimeout(r, 2500));
  const board = await pageShot(page);
  assert.ok(h.psnr(board, start) < 20, 'the board did not replace the start screen');
  assert.ok(!page.log.some((l) => /pageerror/.test(l)), page.log.join('\n'));

  // Hidden and reloaded: the save store came back from IndexedDB, so the agreement is ticked and the
  // start button alone opens the board.
  await page.evaluate(() => document.dispatchEvent(new Event('visibilitychange')));
  await page.evaluate(() => window.dispatchEvent(new Event('pagehide')));
  await new Promise((r) => setTimeout(r, 500));
  page.log.length = 0;
  await page.reload({ waitUntil: 'load' });
  await h.waitForLog(page, /font:/);
  await new Promise((r) => setTimeout(r, 1500));
  await h.touchTap(page, ...kStart);
  await new Promise((r) => setTimeout(r, 2500));
  const again = await pageShot(page);
  assert.ok(h.psnr(again, start) < 20, 'after the reload the start button did not open the board:\n' + page.log.join('\n'));
  await page.close();
});

test('the game API answers from the page\'s own origin', async () => {
  const page = await h.openPage(browser, server.url + '?edition=cash&host=sim&seed=2');
  await h.waitForLog(page, /action:login, data:\{"ec":0/);
  await page.close();
});
