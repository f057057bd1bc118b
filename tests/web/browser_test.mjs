// The browser test of the web build: serves build-web/ on 127.0.0.1 (a port
// the system picks), drives Debian's headless Chromium through
// puppeteer-core and plays the real page as a player would:
//   the page loads and shows its first frame; the grid is on screen (its
//   colours in a screenshot); level 1 is won with drags at the points the
//   bot would use, injected as mouse input into the page; the claim button
//   is tapped with a touch; the save is read back out of IndexedDB (and
//   dumped with forgefall-stow when FORGEFALL_STOW names it); a reload
//   resumes at level 2 with the gems; a lost WebGL context is reported and
//   the page comes back when it is restored; the console shows no error; a wide,
//   dense window gets the phone's aspect at its pixel ratio; without WebGL 2
//   the page says so.
// Prints one line per check, benchmark lines ("bench: ..."), and closes with
// "N passed, N failed". Exit code 1 on any failure.
//   node tests/web/browser_test.mjs [BUILD_DIR] [--screenshot FILE]
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import puppeteer from 'puppeteer-core';

const args = process.argv.slice(2);
const shotAt = args.indexOf('--screenshot');
const shotFile = shotAt >= 0 ? args.splice(shotAt, 2)[1] : null;
const root = path.resolve(args[0] || 'build-web');
const chromium = process.env.CHROMIUM || '/usr/bin/chromium';
const W = 540, H = 960;

let passed = 0, failed = 0;
function check(ok, what, detail = '') {
  if (ok) passed++; else failed++;
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}${detail ? ': ' + detail : ''}`);
  return ok;
}
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// [SECTION] The server: build-web/ only, loopback only.
const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
                '.data': 'application/octet-stream' };
const server = http.createServer((req, res) => {
  const name = decodeURIComponent(new URL(req.url, 'http://x').pathname).replace(/^\/+/, '') || 'index.html';
  const file = path.join(root, name);
  if (!file.startsWith(root + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
    res.writeHead(404).end();
    return;
  }
  res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream',
                       'Content-Length': fs.statSync(file).size, 'Cache-Control': 'no-store' });
  fs.createReadStream(file).pipe(res);
});
await new Promise((r) => server.listen(0, '127.0.0.1', r));
const url = `http://127.0.0.1:${server.address().port}/`;

// [SECTION] A PNG's pixels, for the colour checks (8-bit RGB or RGBA).
function decodePng(buf) {
  let pos = 8, width = 0, height = 0, channels = 0;
  const idat = [];
  while (pos < buf.length) {
    const len = buf.readUInt32BE(pos), type = buf.toString('ascii', pos + 4, pos + 8);
    const data = buf.subarray(pos + 8, pos + 8 + len);
    if (type === 'IHDR') {
      width = data.readUInt32BE(0); height = data.readUInt32BE(4);
      channels = { 2: 3, 6: 4 }[data[9]];
      if (data[8] !== 8 || !channels) throw new Error('unexpected PNG format');
    } else if (type === 'IDAT') idat.push(data);
    pos += 12 + len;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * channels, out = Buffer.alloc(width * height * 4);
  let prev = Buffer.alloc(stride);
  for (let y = 0; y < height; y++) {
    const f = raw[y * (stride + 1)], line = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let i = 0; i < stride; i++) {
      const a = i >= channels ? line[i - channels] : 0, b = prev[i], c = i >= channels ? prev[i - channels] : 0;
      const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
      const pred = [0, a, b, (a + b) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? b : c][f];
      line[i] = (line[i] + pred) & 255;
    }
    for (let x = 0; x < width; x++)
      for (let k = 0; k < 4; k++) out[(y * width + x) * 4 + k] = k < channels ? line[x * channels + k] : 255;
    prev = line;
  }
  return { width, height, pixels: out };
}

// [SECTION] The browser
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'forgefall-chromium-'));
const browser = await puppeteer.launch({
  executablePath: chromium, headless: true, userDataDir: profile,
  args: ['--headless=new', '--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
         '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run',
         `--window-size=${W},${H}`],
});
const errors = [];
let status = 1;
try {
  const page = await browser.newPage();
  await page.setViewport({ width: W, height: H, hasTouch: true });
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  page.on('pageerror', (e) => errors.push(String(e.message || e)));
  await page.evaluateOnNewDocument(() => {
    window.frameTimes = [];
    window.addEventListener('DOMContentLoaded', () => {
      const hook = () => { if (window.Module) Module.onFrameTime = (ms) => window.frameTimes.push(ms); };
      hook();
    });
  });

  const probe = () => page.evaluate(() => JSON.parse(Module.UTF8ToString(Module._forgefall_probe())));
  const firstFrame = () => page.waitForFunction(() => window.Module && Module.firstFrameAt, { timeout: 90000 })
    .then(() => page.evaluate(() => Module.firstFrameAt)).catch(() => null);
  // Screen pixels from the bottom-left (the game's) to the page's CSS pixels.
  const toPage = async (p, screen) => {
    const r = await page.evaluate(() => { const b = Module.canvas.getBoundingClientRect();
                                          return { x: b.left, y: b.top, w: b.width, h: b.height }; });
    return { x: r.x + (p[0] / screen[0]) * r.w, y: r.y + (1 - p[1] / screen[1]) * r.h };
  };

  // Loads, first frame.
  const loadStart = Date.now();
  await page.goto(url);
  const first = await firstFrame();
  check(first !== null, 'the page loads and shows its first frame', first !== null ? `${first.toFixed(0)} ms` : 'none in 90 s');
  if (first === null) throw new Error('no first frame');
  console.log(`bench: page load to first frame ${first.toFixed(0)} ms (wall ${Date.now() - loadStart} ms)`);

  // The grid, in a screenshot: the ice's blues and the axes' reds in its region.
  await sleep(1500);
  const shot = decodePng(Buffer.from(await page.screenshot({ type: 'png' })));
  let blue = 0, red = 0, total = 0;
  for (let y = Math.round(shot.height * 0.13); y < shot.height * 0.46; y++)
    for (let x = Math.round(shot.width * 0.26); x < shot.width * 0.74; x++) {
      const i = (y * shot.width + x) * 4, r = shot.pixels[i], g = shot.pixels[i + 1], b = shot.pixels[i + 2];
      total++;
      if (b > r + 40 && b > g + 10) blue++;
      if (r > 170 && g < 110 && b < 110) red++;
    }
  check(blue / total > 0.15 && red / total > 0.01, 'the grid is on screen',
        `blue ${(100 * blue / total).toFixed(1)}%, red ${(100 * red / total).toFixed(1)}% of its region`);

  // Level 1, played with the bot's drags; the claim tapped.
  let state = await probe();
  check(state.level === 1 && state.onLevel, 'a new save starts on level 1', JSON.stringify({ level: state.level }));
  const startGems = state.gems;
  let drags = 0, fallTimes = null, claimed = false;
  const deadline = Date.now() + 180000;
  while (Date.now() < deadline) {
    state = await probe();
    if (state.level === 2 && state.onLevel) break;
    if (state.completed && state.claim && !claimed) {
      await sleep(800);  // the window's opening tween
      state = await probe();
      if (!state.claim) continue;
      const p = await toPage(state.claim, state.screen);
      await page.touchscreen.tap(p.x, p.y);
      claimed = true;
      await sleep(500);
      continue;
    }
    if (state.onLevel && state.drag.length > 1) {
      await sleep(120);  // the view must hold still between two looks
      const again = await probe();
      if (JSON.stringify(again.drag) !== JSON.stringify(state.drag)) continue;
      const points = [];
      for (const p of state.drag) points.push(await toPage(p, state.screen));
      await page.mouse.move(points[0].x, points[0].y);
      await page.mouse.down();
      for (const p of points.slice(1)) { await page.mouse.move(p.x, p.y); await sleep(16); }
      await page.mouse.up();
      drags++;
      // The merged item's fall: the frames' own times while it runs.
      if (!fallTimes) {
        await page.evaluate(() => { window.frameTimes.length = 0; });
        await sleep(2500);
        fallTimes = await page.evaluate(() => window.frameTimes.slice());
      }
      continue;
    }
    await sleep(100);
  }
  check(state.level === 2 && state.onLevel && state.gems > startGems, 'level 1 is won and its reward claimed by a tap',
        `${drags} drags, level ${state.level}, gems ${startGems} -> ${state.gems}`);
  const gems = state.gems;
  if (fallTimes && fallTimes.length) {
    const s = fallTimes.slice().sort((a, b) => a - b);
    const q = (f) => s[Math.min(s.length - 1, Math.floor(f * s.length))];
    console.log(`bench: frame time on the fall: median ${q(0.5).toFixed(2)} ms, p95 ${q(0.95).toFixed(2)} ms ` +
                `over ${s.length} frames in 2.5 s`);
  }

  // The save, out of IndexedDB, once the store is done.
  await page.waitForFunction(() => !Module.forgefallStoring(), { timeout: 10000 }).catch(() => {});
  await sleep(300);
  const stored = await page.evaluate(() => new Promise((resolve) => {
    const open = indexedDB.open('/persistent');
    open.onerror = () => resolve(null);
    open.onsuccess = () => {
      const get = open.result.transaction('FILE_DATA').objectStore('FILE_DATA').get('/persistent/main.stw');
      get.onerror = () => resolve(null);
      get.onsuccess = () => resolve(get.result && get.result.contents ? Array.from(get.result.contents) : null);
    };
  }));
  if (check(stored && stored.length > 0, 'the save is in IndexedDB', stored ? `${stored.length} bytes` : 'missing')) {
    const file = path.join(profile, 'main.stw');
    fs.writeFileSync(file, Buffer.from(stored));
    if (process.env.FORGEFALL_STOW) {
      const dump = execFileSync(process.env.FORGEFALL_STOW, ['dump', file], { encoding: 'utf8' });
      const value = (key) => (dump.split('\n').find((l) => l.startsWith(key + '\t')) || '').split('\t')[2];
      check(value('CurrentLevel') === '2' && value('GemsAmount') === String(gems),
            'forgefall-stow reads the stored save', `CurrentLevel=${value('CurrentLevel')} GemsAmount=${value('GemsAmount')}`);
    }
  }

  // A reload resumes.
  await page.reload();
  const again = await firstFrame();
  await sleep(500);
  state = again !== null ? await probe() : { level: -1, gems: -1 };
  check(state.level === 2 && state.gems === gems, 'a reload resumes at level 2 with the gems',
        `level ${state.level}, gems ${state.gems}`);
  if (shotFile) await page.screenshot({ path: shotFile });

  // A lost WebGL context: the page says so and the frames stop; given back,
  // the page comes back where the save is.
  const lose = () => page.evaluate(() => {
    window.loseExt = Module.canvas.getContext('webgl2').getExtension('WEBGL_lose_context');
    window.loseExt.loseContext();
  });
  await lose();
  await sleep(500);
  const lost = await page.evaluate(() => ({ text: document.getElementById('status').textContent,
                                            frames: Module.framesRun }));
  await sleep(500);
  const stillLost = await page.evaluate(() => Module.framesRun);
  check(/graphics were lost/.test(lost.text) && stillLost === lost.frames, 'a lost WebGL context is reported and pauses the game',
        `frames ${lost.frames} -> ${stillLost}`);
  const back = page.waitForNavigation({ timeout: 30000 }).catch(() => null);
  await page.evaluate(() => window.loseExt.restoreContext());
  await back;
  const restored = await firstFrame();
  await sleep(300);
  state = restored !== null ? await probe() : { level: -1 };
  check(state.level === 2, 'when the context comes back the page resumes the game', `level ${state.level}`);

  const metrics = await page.metrics();
  const heap = await page.evaluate(() => ({ wasm: Module.HEAP8 ? Module.HEAP8.length : 0,
                                            js: performance.memory ? performance.memory.usedJSHeapSize : 0 }));
  console.log(`bench: JS heap ${(metrics.JSHeapUsedSize / 1048576).toFixed(1)} MB used of ` +
              `${(metrics.JSHeapTotalSize / 1048576).toFixed(1)} MB, wasm memory ${(heap.wasm / 1048576).toFixed(0)} MB`);
  for (const f of ['index.wasm', 'index.js', 'index.data', 'index.html']) {
    const bytes = fs.readFileSync(path.join(root, f));
    console.log(`bench: ${f} ${(bytes.length / 1024).toFixed(0)} KB, gzip ${(zlib.gzipSync(bytes, { level: 9 }).length / 1024).toFixed(0)} KB`);
  }
  check(errors.length === 0, 'the console shows no error', errors.slice(0, 3).join(' | '));

  // A wide, dense screen: the phone's aspect, centred, the backing store at
  // the device's pixel ratio.
  const wide = await browser.newPage();
  await wide.setViewport({ width: 1200, height: 700, deviceScaleFactor: 2 });
  await wide.goto(url);
  await wide.waitForFunction(() => window.Module && Module.firstFrameAt, { timeout: 90000 }).catch(() => {});
  await sleep(300);
  const box = await wide.evaluate(() => { const c = Module.canvas, b = c.getBoundingClientRect();
                                          return { w: b.width, h: b.height, x: b.left, bw: c.width, bh: c.height }; });
  check(box.h === 700 && Math.abs(box.w / box.h - 540 / 960) < 0.01 && Math.abs(box.x - (1200 - box.w) / 2) <= 1 &&
        box.bw === 2 * box.w && box.bh === 2 * box.h,
        'a wide window shows the phone aspect, sharp at twice the pixels', JSON.stringify(box));
  await wide.close();

  // No WebGL 2: the page says so instead of loading.
  const bare = await browser.newPage();
  await bare.evaluateOnNewDocument(() => {
    const get = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
      return kind === 'webgl2' ? null : get.call(this, kind, ...rest);
    };
  });
  await bare.goto(url);
  const text = await bare.evaluate(() => document.getElementById('status').textContent);
  const loaded = await bare.evaluate(() => !!document.querySelector('script[src="index.js"]'));
  check(/needs WebGL 2/.test(text) && !loaded, 'without WebGL 2 the page says so and loads nothing', text.slice(0, 40));
  await bare.close();
  status = failed ? 1 : 0;
} catch (e) {
  check(false, 'the browser test ran to its end', e.message);
  if (errors.length) console.log('console errors: ' + errors.slice(0, 5).join(' | '));
} finally {
  await browser.close();
  await new Promise((r) => server.close(r));
  fs.rmSync(profile, { recursive: true, force: true });
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : status);
