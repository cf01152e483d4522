// The operators' console in headless Chromium against a real game server of its own (free ports, its own
// database with demo players): a reviewer signs in, a farm of accounts made from one address shows on
// the fraud page and is banned in one click (its players leave the boards), a held withdrawal is
// approved and paid while another is rejected and its money returns, a configuration change is served at
// the next getGameConfig, and the audit log lists every step. Screenshots of each page go to OUT/shots.
// A game played (by the game itself, self-driven) on the table served before the change still verifies
// after it: the game plays against a second server of the same table and its log is sent here after the
// change (this server takes seeds it did not issue, verification.requireIssuedSeed false, for that).
// Usage: node console.test.mjs SERVER_BINARY GAME_BINARY OUT_DIR
import { spawn, spawnSync } from 'node:child_process';
import { createHmac, randomBytes } from 'node:crypto';
import { mkdirSync, rmSync, writeFileSync, readFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { request as httpRequest } from 'node:http';
import assert from 'node:assert/strict';
import puppeteer from 'puppeteer-core';

const [serverBin, gameBin, outDir] = process.argv.slice(2);
if (!serverBin || !gameBin || !outDir) {
  console.error('usage: node console.test.mjs SERVER_BINARY GAME_BINARY OUT_DIR');
  process.exit(2);
}
rmSync(outDir, { recursive: true, force: true });
mkdirSync(`${outDir}/shots`, { recursive: true });
const wechatKey = randomBytes(16).toString('hex');
const password = randomBytes(12).toString('hex');

function freePort() {
  return new Promise((resolve, reject) => {
    const probe = createServer();
    probe.on('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

const config = {
  wechatProofKey: wechatKey,
  reviewMode: 'manual',
  payoutDelayMs: 0,
  rankUnverifiedScores: true,
  newAccountsPerAddressHour: 0,
  newAccountsPerAddressDay: 0,
  videoMinIntervalSeconds: 0,
  verification: { requireIssuedSeed: false },
  tiers: [{ id: 1, cash: 30, logindaylimit: 0, videonumlimit: 0, levellimit: 0, countlimit: 5 }],
};
writeFileSync(`${outDir}/config.json`, JSON.stringify(config));
const db = `${outDir}/server.db`;
const made = spawnSync(serverBin, ['operator', 'add', 'rita', '--role', 'reviewer', '--db', db], {
  input: `${password}\n`,
  encoding: 'utf8',
});
assert.equal(made.status, 0, made.stderr);

const gamePort = await freePort();
const adminPort = await freePort();
const server = spawn(serverBin, ['--host', '127.0.0.1', '--port', String(gamePort), '--db', db, '--demo-players', '20',
  '--config', `${outDir}/config.json`, '--admin-port', String(adminPort)], { stdio: ['ignore', 'ignore', 'pipe'] });
let serverLog = '';
server.stderr.on('data', (chunk) => { serverLog += chunk; });
let browser;
let otherServer;
const cleanUp = async () => {
  if (browser) await browser.close().catch(() => {});
  server.kill();
  if (otherServer) otherServer.kill();
};

const api = `http://127.0.0.1:${gamePort}/api`;
const consoleUrl = `http://127.0.0.1:${adminPort}`;
const sessions = new Map();
// One game request, sent from `from` (a loopback address: the farm's and the honest players' lie in
// different /24 prefixes).
function call(request, from = '127.0.0.1') {
  const headers = { 'Content-Type': 'application/json' };
  const session = sessions.get(request.playerid);
  if (session) headers.Authorization = `Bearer ${session}`;
  const body = JSON.stringify(request);
  return new Promise((resolve, reject) => {
    const sent = httpRequest(api, { method: 'POST', headers, localAddress: from }, (reply) => {
      let text = '';
      reply.setEncoding('utf8');
      reply.on('data', (chunk) => { text += chunk; });
      reply.on('end', () => {
        try {
          const answer = JSON.parse(text);
          if (answer.session && answer.playerid) sessions.set(answer.playerid, answer.session);
          resolve(answer);
        } catch (error) {
          reject(error);
        }
      });
    });
    sent.on('error', reject);
    sent.end(body);
  });
}
async function player(nickname, best, from) {
  const login = await call({ action: 'login', playerid: 0, version: 105, channel: 'e2e' }, from);
  const id = login.playerid;
  const openid = `wx-e2e-${id}`;
  const wxcode = createHmac('sha256', wechatKey).update(openid).digest('hex');
  assert.equal((await call({ action: 'bindWxOpenid', playerid: id, openid, wxcode })).ec, 0);
  const info = JSON.stringify({ nickname, totalcash: 100, bestScore: best, weeklyBestScore: best });
  assert.equal((await call({ action: 'updatePlayerData', playerid: id, info })).ec, 0);
  return { id, openid };
}
const onBoard = async (id) =>
  (await call({ action: 'rankGet', playerid: id, rankName: 'bestScore', info: '' })).mine.rankIndex > 0;
const step = (text) => console.log(`console e2e: ${text}`);

try {
  for (let i = 0; i < 100 && !serverLog.includes("operators' console at"); ++i) {
    await new Promise((r) => setTimeout(r, 100));
  }
  assert.ok(serverLog.includes("operators' console at"), serverLog);

  // A farm: six accounts made in a row from one address, with high scores.
  const farm = [];
  for (let i = 0; i < 6; ++i) farm.push(await player(`farm${i}`, 90000 + i));
  for (const p of farm) assert.ok(await onBoard(p.id), 'a farm account ranks before the ban');
  // Two honest players ask for the 0.30 tier: both orders wait for a reviewer.
  const approved = await player('honest-a', 10, '127.0.1.1');
  const rejected = await player('honest-b', 11, '127.0.2.1');
  const orders = [];
  for (const p of [approved, rejected]) {
    const answer = await call({ action: 'withdraw', playerid: p.id, type: 'cash', openid: p.openid,
      packagename: 'com.example.honeycomb', degree: 1 });
    assert.equal(answer.status, 0, JSON.stringify(answer));
    orders.push(answer.orderid);
  }

  const args = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', `--user-data-dir=${outDir}/chromium-profile`];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  browser = await puppeteer.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium', args,
    headless: true });
  const page = await browser.newPage();
  await page.setViewport({ width: 1280, height: 900 });
  const shot = async (name) => page.screenshot({ path: `${outDir}/shots/${name}.png`, fullPage: true });

  await page.goto(`${consoleUrl}/`);
  assert.ok(page.url().endsWith('/signin'), 'without a session the console asks to sign in');
  await shot('01_signin');
  await page.type('input[name=name]', 'rita');
  await page.type('input[name=password]', password);
  await Promise.all([page.waitForNavigation(), page.click('button[type=submit]')]);
  assert.equal(new URL(page.url()).pathname, '/');
  await shot('02_today');
  step('signed in');

  await page.goto(`${consoleUrl}/fraud`);
  await shot('03_fraud');
  const listed = await page.$$eval('section[data-kind=prefix] a', (links) => links.map((a) => a.textContent));
  for (const p of farm) assert.ok(listed.includes(String(p.id)), `farm account ${p.id} is in the cluster`);
  assert.ok(!listed.includes(String(approved.id)) && !listed.includes(String(rejected.id)),
    'players from other prefixes are not in the cluster');
  await Promise.all([page.waitForNavigation(), page.click('section[data-kind=prefix] button[type=submit]')]);
  assert.ok((await page.content()).includes('banned'), 'the ban is confirmed');
  await shot('04_fraud_banned');
  for (const p of farm) assert.ok(!(await onBoard(p.id)), `farm account ${p.id} left the board`);
  await page.goto(`${consoleUrl}/players?q=farm`);
  await shot('04b_players');
  assert.equal((await page.$$eval('table tr td:last-child', (c) => c.map((x) => x.textContent)))
    .filter((t) => t === '已封禁').length, farm.length);
  await page.goto(`${consoleUrl}/player?id=${farm[0].id}`);
  await shot('04c_player');
  step('the farm is banned and off the boards');

  await page.goto(`${consoleUrl}/review`);
  await shot('05_review');
  const row = (order) => `xpath///tr[td[1][text()="${order}"]]`;
  const approveRow = await page.waitForSelector(row(orders[0]));
  await Promise.all([page.waitForNavigation(),
    (await approveRow.$('form[action="/review/approve"] button')).click()]);
  const rejectRow = await page.waitForSelector(row(orders[1]));
  await (await rejectRow.$('input[name=reason]')).type('视频记录异常');
  await Promise.all([page.waitForNavigation(),
    (await rejectRow.$('form[action="/review/reject"] button')).click()]);
  await shot('06_review_done');
  let paid = false;
  for (let i = 0; i < 100 && !paid; ++i) {
    const records = await call({ action: 'withdrawRecord', playerid: approved.id });
    paid = records.data.some((r) => String(r.orderid) === String(orders[0]) && r.status === 4);
    if (!paid) await new Promise((r) => setTimeout(r, 100));
  }
  assert.ok(paid, 'the approved withdrawal is paid (支付完成 in the game)');
  const rejectedRecords = await call({ action: 'withdrawRecord', playerid: rejected.id });
  const line = rejectedRecords.data.find((r) => String(r.orderid) === String(orders[1]));
  assert.equal(line.status, 2);
  assert.equal(line.reason, '视频记录异常');
  const balance = await call({ action: 'getPlayerData', playerid: rejected.id, info: '' });
  assert.equal(balance.data.totalcash, 100, 'the rejected amount is back on the balance');
  step('one withdrawal approved and paid, the other rejected and refunded');

  // A whole game on the table served now, played against a second server of the same configuration.
  const otherPort = await freePort();
  otherServer = spawn(serverBin, ['--host', '127.0.0.1', '--port', String(otherPort), '--db', `${outDir}/other.db`],
    { stdio: 'ignore' });
  let played;
  for (let i = 0; i < 50; ++i) {
    await new Promise((r) => setTimeout(r, 100));
    played = spawnSync(gameBin, ['--headless', '--host', 'sim', '--data-dir', `${outDir}/game`, '--seed', '7',
      '--fixed-dt', '0.0166667', '--autoplay', '--autoplay-games', '1', '--autoplay-careless-after', '10',
      '--server', `http://127.0.0.1:${otherPort}/api`, '--time-host', `http://127.0.0.1:${otherPort}/`],
    { encoding: 'utf8', env: { ...process.env, SDL_VIDEODRIVER: 'dummy', SDL_AUDIODRIVER: 'dummy' },
      timeout: 60000 });
    if (/game 1 over, score \d+/.test(played.stdout + played.stderr)) break;
  }
  const gameScore = Number((played.stdout + played.stderr).match(/game 1 over, score (\d+)/)[1]);
  otherServer.kill();
  otherServer = undefined;
  const exported = spawnSync(gameBin, ['--export-best', `${outDir}/best.txt`, '--data-dir', `${outDir}/game`],
    { encoding: 'utf8', env: { ...process.env, SDL_VIDEODRIVER: 'dummy', SDL_AUDIODRIVER: 'dummy' } });
  assert.equal(exported.status, 0, exported.stderr);
  const gameLog = readFileSync(`${outDir}/best.txt`, 'utf8').trim();
  step(`a game of score ${gameScore} played on the table served now`);

  await page.goto(`${consoleUrl}/config`);
  await shot('07_config');
  const document = JSON.parse(await page.$eval('textarea[name=document]', (t) => t.value));
  const oldVersion = document.gameConfig.version;
  document.gameConfig = { ...document.gameConfig, version: 'e2e-2' };
  document.tiers[0].cash = 50;
  await page.$eval('textarea[name=document]', (t, text) => { t.value = text; }, JSON.stringify(document, null, 2));
  await Promise.all([page.waitForNavigation(), page.click('form[action="/config"] button')]);
  assert.ok(page.url().includes('saved'), await page.content());
  await shot('08_config_saved');
  const served = await call({ action: 'getGameConfig' });
  assert.equal(served.gameConfig.version, 'e2e-2');
  assert.notEqual(oldVersion, 'e2e-2');
  const tiers = await call({ action: 'getWithdrawConfig' });
  assert.equal(tiers.withdrawConfig['1'].cash, 50);
  const verified = await call({ action: 'verifyGame', playerid: approved.id, log: gameLog, score: gameScore });
  assert.equal(verified.ec, 0, `the game of the old table verifies after the change: ${JSON.stringify(verified)}`);
  step('the configuration change is served at the next getGameConfig; the old table\'s game verifies');

  await page.goto(`${consoleUrl}/audit`);
  await shot('09_audit');
  const actions = await page.$$eval('table tr td:nth-child(4)', (cells) => cells.map((c) => c.textContent));
  for (const action of ['signin', 'ban', 'approve', 'reject', 'config'])
    assert.ok(actions.includes(action), `the audit log lists ${action}`);
  assert.equal(actions.filter((a) => a === 'ban').length, farm.length, 'one ban line per player');
  step('the audit log lists every step');
  console.log('console e2e: 7 passed, 0 failed');
} catch (error) {
  console.error(error);
  console.error(serverLog.slice(-2000));
  await cleanUp();
  process.exit(1);
}
await cleanUp();
