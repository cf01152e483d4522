// The web edition's figures in headless Chromium, against a reference server of its own on loopback:
//   first frame   ms from navigation to the game's first frame (its font is opened while drawing it)
//   bytes         transferred on a first visit (empty cache) and on a second one (the cache revalidated)
//   dragging      game frames per second and main-thread ms per frame while a piece is dragged about
//   still         the same on a still board, and the main thread's share of a core
// Targets: first frame within 1.5 s, a first visit at most 4 MB, 60 fps dragging, a still board under 5 %
// of a core. Headless Chromium draws WebGL on the CPU (SwiftShader), so frame costs are higher than a
// phone's GPU would make them.
// usage: node bench/web_bench.js [BUILD_DIR]   (after make web-test or scripts/web-build.sh)
'use strict';
const path = require('path');
const h = require(path.join(__dirname, '..', 'tests', 'e2e', 'web', 'harness.js'));

const build = path.resolve(process.argv[2] || 'build');

async function transferred(page, action) {
  const client = await page.target().createCDPSession();
  await client.send('Network.enable');
  let bytes = 0;
  client.on('Network.loadingFinished', (e) => { bytes += e.encodedDataLength; });
  await action();
  await new Promise((r) => setTimeout(r, 500));
  await client.detach();
  return bytes;
}

// Game frames drawn and main-thread busy time over
// `seconds`, while `during` runs.
async function frameCost(page, seconds, during) {
  const client = await page.target().createCDPSession();
  await client.send('Performance.enable');
  await page.evaluate(() => {
    if (window.benchFrames !== undefined) return;
    // A frame drawn is an animation frame in which the game drew on its canvas.
    window.benchFrames = 0;
    let drew = false;
    const gl = GLctx;
    for (const name of ['drawArrays', 'drawElements', 'texSubImage2D', 'texImage2D']) {
      const original = gl[name].bind(gl);
      gl[name] = (...args) => { drew = true; return original(...args); };
    }
    const tick = () => {
      if (drew) window.benchFrames++;
      drew = false;
      requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  });
  const metric = async () => {
    const { metrics } = await client.send('Performance.getMetrics');
    return metrics.find((m) => m.name === 'TaskDuration').value;
  };
  const frames0 = await page.evaluate(() => window.benchFrames);
  const busy0 = await metric();
  const t0 = Date.now();
  await Promise.all([during ? during(seconds) : null, new Promise((r) => setTimeout(r, seconds * 1000))]);
  const wall = (Date.now() - t0) / 1000;
  const frames = (await page.evaluate(() => window.benchFrames)) - frames0;
  const busy = (await metric()) - busy0;
  await client.detach();
  return { fps: frames / wall, msPerFrame: frames ? (busy * 1000) / frames : 0, core: busy / wall };
}

(async () => {
  const work = h.workFolder('bench', path.join(build, 'bench-web'));
  const server = await h.startServer(build, work);
  const browser = await h.startBrowser(work);
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 720, height: 1280, deviceScaleFactor: 1 });
    page.log = [];
    page.on('console', (m) => page.log.push([Date.now(), m.text()]));
    const url = server.url + '?scene=game&seed=1';
    let navigated = 0;
    const first = await transferred(page, async () => {
      navigated = Date.now();
      await page.goto(url, { waitUntil: 'load' });
      for (let i = 0; i < 400 && !page.log.some(([, l]) => /font:/.test(l)); ++i) await new Promise((r) => setTimeout(r, 25));
    });
    const fontLine = page.log.find(([, l]) => /font:/.test(l));
    const firstFrame = fontLine ? fontLine[0] - navigated : NaN;
    await new Promise((r) => setTimeout(r, 3000));
    const second = await transferred(page, () => page.reload({ waitUntil: 'load' }));
    await new Promise((r) => setTimeout(r, 4000));

    const still = await frameCost(page, 5);
    const dragging = await frameCost(page, 5, async (seconds) => {
      await page.mouse.move(360, 1000);
      await page.mouse.down();
      const end = Date.now() + seconds * 1000;
      for (let i = 0; Date.now() < end; ++i) {
        await page.mouse.move(360 + 200 * Math.sin(i / 20), 800 + 150 * Math.cos(i / 25));
        await new Promise((r) => setTimeout(r, 16));
      }
      await page.mouse.move(360, 1000);
      await page.mouse.up();
    });
    const mb = (b) => (b / 1e6).toFixed(2) + ' MB';
    console.log(`first frame after navigation: ${firstFrame} ms (target 1500)`);
    console.log(`first visit: ${mb(first)} transferred (target 4 MB); second visit: ${(second / 1e3).toFixed(1)} kB`);
    console.log(`dragging: ${dragging.fps.toFixed(1)} fps, ${dragging.msPerFrame.toFixed(2)} ms main thread per frame`);
    console.log(`still board: ${still.fps.toFixed(1)} fps, ${(100 * still.core).toFixed(1)} % of a core (target under 5 %)`);
  } finally {
    await browser.close();
    server.stop();
  }
})();
