// Browser smoke test: the built page in headless Chromium as a phone would run it: the bot playing
// a minute with its trace read from the console, the canvas at device pixels, sound from the start
// tap, the back key on the title, two tabs, the installed app offline, the manifest and icons.
// Usage: node smoke.mjs PAGE_DIR SERVE_PY OUT_DIR [SECONDS]
// It serves the page itself (serve.py on a free loopback port), so it can take the server away.
// The bot's touches are dispatched as touch events on the canvas by the page (index.html), so
// they reach the game through the browser and SDL; a real tap checks the trusted path.
// Prints one line of measures and ends with 'web: N passed, N failed'.
import puppeteer from 'puppeteer-core';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';

const [pageDir, servePy, outDir, secondsArg] = process.argv.slice(2);
const seconds = Number(secondsArg || 60);
fs.mkdirSync(outDir, { recursive: true });
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

let passed = 0;
let failed = 0;
function check(ok, what) {
  if (ok) passed++;
  else {
    failed++;
    console.log('FAIL: ' + what);
  }
}

// The page's server, on a port that stays the same when it is started again (one origin).
let server = null;
let pageDirNow = pageDir;
async function serve(port) {
  server = spawn('python3', [servePy, pageDirNow, String(port)], { stdio: ['ignore', 'pipe', 'inherit'] });
  const first = await new Promise((resolve, reject) => {
    let out = '';
    server.stdout.on('data', (d) => {
      out += d;
      if (out.includes('\n')) resolve(out.split('\n')[0]);
    });
    server.on('exit', () => reject(new Error('the page server did not start')));
  });
  return first.trim();
}
async function unserve() {
  if (!server) return;
  const s = server;
  server = null;
  const gone = new Promise((r) => s.on('exit', r));
  s.kill('SIGTERM');
  await gone;
}
const url = await serve(0);
// Whatever ends the test, the server ends with it.
process.on('exit', () => server && server.kill('SIGTERM'));
process.on('unhandledRejection', (e) => {
  console.log('FAIL: ' + (e && e.message ? e.message : e));
  console.log(`web: ${passed} passed, ${failed + 1} failed`);
  process.exit(1);
});

const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  headless: true,
  protocolTimeout: 300000,
  args: ['--no-sandbox', '--enable-unsafe-swiftshader', '--autoplay-policy=user-gesture-required'],
});
// A browser's first start on a new machine is slow (its font and shader caches are built then):
// a page with text and a WebGL canvas is drawn once before anything is timed.
{
  const started = Date.now();
  const warm = await browser.newPage();
  await warm.setContent('<p style="font-family:sans-serif">Sushi Counter 寿司 ÀÉ</p><canvas id="c"></canvas>');
  await warm.evaluate(() => new Promise((resolve) => {
    const gl = document.getElementById('c').getContext('webgl');
    if (gl) {
      gl.clearColor(1, 0, 0, 1);
      gl.clear(gl.COLOR_BUFFER_BIT);
    }
    requestAnimationFrame(() => requestAnimationFrame(resolve));
  }));
  await warm.close();
  console.log(`browser warmed up in ${Date.now() - started} ms`);
}

// Every audio context starts suspended, as on a phone before a tap, whatever the browser's
// own autoplay rule; the states they were made in are kept.
const suspendedAudio = () => {
  for (const name of ['AudioContext', 'webkitAudioContext']) {
    const Native = window[name];
    if (!Native) continue;
    window.__madeIn = [];
    window[name] = class extends Native {
      constructor(...a) {
        super(...a);
        this.suspend();
        window.__madeIn.push(this.state);
      }
    };
  }
};

// Waits for the first frame; a page that never draws says what it shows instead.
const kFirstFrameSeconds = 120;
async function firstFrame(page, what) {
  try {
    await page.waitForFunction(() => window.sushi && (window.sushi.firstFrameMs !== null || window.sushi.errors),
                               { timeout: kFirstFrameSeconds * 1000, polling: 100 });
  } catch (e) {
    const shown = await page.evaluate(() => document.getElementById('msg').textContent).catch(() => '?');
    throw new Error(`${what}: no first frame in ${kFirstFrameSeconds} s (the page says "${shown}")`);
  }
  return page.evaluate(() => window.sushi.firstFrameMs);
}

// One visit: loads the page at a size, taps the cover, then runs `play(page, lines)`.
async function visit(viewport, query, play, options = {}) {
  const context = options.context || browser.defaultBrowserContext();
  const page = await context.newPage();
  const { width, height } = viewport;
  await page.setViewport({ isMobile: true, hasTouch: true, deviceScaleFactor: 1, ...viewport });
  await page.evaluateOnNewDocument(suspendedAudio);
  const lines = [];
  const errors = [];
  page.on('console', (m) => {
    const t = m.text();
    if (m.type() === 'error' && !options.errorsExpected && !(options.ignore && options.ignore.test(t))) errors.push(t);
    lines.push(t);
  });
  page.on('pageerror', (e) => { if (!(options.ignore && options.ignore.test(String(e)))) errors.push(String(e)); });
  if (options.before) await options.before(page);
  await page.goto(url + query, { waitUntil: 'load' });
  const first = await firstFrame(page, `${width}x${height}${query}`);
  // A real touch on the cover starts the game and, from that tap, its sound.
  let audio = null;
  if (first !== null) {
    await page.touchscreen.tap(width / 2, height / 2);
    const t0 = Date.now();
    const running = () => window.sushi.audio.length > 0 && window.sushi.audio.every((c) => c.state === 'running');
    await page.waitForFunction(running, { timeout: 2000, polling: 20 }).catch(() => {});
    audio = await page.evaluate(() => ({ madeIn: window.__madeIn || [], now: window.sushi.audio.map((c) => c.state) }));
    audio.ms = Date.now() - t0;
    await sleep(300);
  }
  const coverHidden = await page.evaluate(() => document.getElementById('cover').classList.contains('hidden'));
  const result = { lines, errors, firstFrame: first, coverHidden, audio, ...(await play(page, lines)) };
  if (!options.keep) await page.close();
  else result.page = page;
  return result;
}
const shot = (page, name) => page.screenshot({ path: path.join(outDir, name) });
const logErrors = (v) => v.lines.filter((l) => /\berror\b/i.test(l) && !l.startsWith('{') && !l.startsWith('page:'));
const touches = (page) => page.evaluate(() => ({ sent: window.sushi.touchesSent, taken: Module._sushi_touches_begun() }));
const frames = (page) => page.evaluate(() => Module._sushi_frames());
const prefsOf = (page) => page.evaluate(() => {
  try {
    return FS.readFile('/sushi-counter/prefs.txt', { encoding: 'utf8' });
  } catch (e) {
    return '';
  }
});
const others = [];

// The bot plays a minute on a phone; sound starts with the tap. (At ratio 1: the software
// WebGL of a headless browser draws a ratio-3 canvas at a few frames a second.)
const trace = '?autoplay=good&seed=2024&trace=1&tutorial=0';
const phone = await visit({ width: 390, height: 844 }, trace, async (page) => {
  await sleep(seconds * 1000);
  // A touch sent in the last frame is taken in the next: every touch sent by the first look is
  // taken by the second, and never more than were sent.
  const first = await touches(page);
  await sleep(200);
  const second = await touches(page);
  return { touches: { sent: first.sent, taken: second.taken, sentSince: second.sent } };
});
const events = phone.lines.filter((l) => l.startsWith('{'));
fs.writeFileSync(path.join(outDir, 'web-trace.jsonl'), events.join('\n') + '\n');
fs.writeFileSync(path.join(outDir, 'web-console.log'), phone.lines.filter((l) => !l.startsWith('{')).join('\n') + '\n');
const count = (name) => events.filter((l) => l.includes('"name":"' + name + '"')).length;
const eaten = count('SushiTapped');
check(phone.firstFrame !== null, 'the page drew a first frame');
check(phone.coverHidden, 'a tap on the cover starts the game');
check(phone.audio.madeIn.length > 0 && phone.audio.madeIn.every((s) => s === 'suspended'),
      `the game's audio contexts were made suspended (${phone.audio.madeIn})`);
check(phone.audio.now.length > 0 && phone.audio.now.every((s) => s === 'running'),
      `sound runs right after the start tap (${phone.audio.now} after ${phone.audio.ms} ms)`);
check(phone.touches.sent > 0 && phone.touches.taken >= phone.touches.sent && phone.touches.taken <= phone.touches.sentSince,
      `each of the bot's touches reaches the game once (sent ${phone.touches.sent}, taken ${phone.touches.taken})`);
check(eaten > 0, 'plates eaten (' + eaten + ')');
check(count('StackFull') > 0, 'a full stack');
check(phone.errors.length === 0, 'no error on the console: ' + phone.errors.slice(0, 3).join(' | '));
check(logErrors(phone).length === 0, 'no error in the game log: ' + logErrors(phone).slice(0, 3).join(' | '));

// Sharp at every ratio: the canvas holds its CSS size times the device's ratio, upright and sideways.
for (const [w, h, ratio] of [[390, 844, 1], [390, 844, 2], [390, 844, 3], [915, 412, 2.625], [1280, 800, 1]]) {
  const landscape = w > h;
  const v = await visit({ width: w, height: h, deviceScaleFactor: ratio, isMobile: w < 1000, hasTouch: w < 1000 },
                        '?scene=TestConcurrentAnimations', async (page) => {
    await sleep(1500);
    if (ratio !== 2) await shot(page, `web-${w}x${h}-title.png`);
    const before = await touches(page);
    const box = await page.evaluate(() => { const r = canvas.getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; });
    await page.touchscreen.tap(box[0] + box[2] / 2, h * 0.15);
    await sleep(500);
    const after = await touches(page);
    return {
      realTaps: after.taken - before.taken,
      box,
      canvas: await page.evaluate(() => [canvas.width, canvas.height]),
      upright: await page.evaluate(() => !document.getElementById('upright').hidden &&
                                         document.getElementById('upright-text').textContent),
    };
  });
  const [cw, ch] = v.canvas;
  const [, , bw, bh] = v.box;
  check(Math.abs(cw - bw * ratio) <= 1 && Math.abs(ch - bh * ratio) <= 1,
        `${w}x${h} at ratio ${ratio}: canvas ${cw}x${ch} pixels for ${bw}x${bh} CSS pixels`);
  check(v.realTaps === 1, `a real tap on the canvas is one touch (${w}x${h} at ${ratio}: ${v.realTaps})`);
  if (landscape && w < 1000) {
    check(bh === h, `a phone held sideways: the game keeps the full height (${bh} of ${h})`);
    check(/upright/.test(v.upright || ''), `a phone held sideways is asked to turn (${v.upright})`);
  } else {
    check(!v.upright, `no hint to turn the device at ${w}x${h} (${v.upright})`);
  }
  others.push(v);
}

// A hidden tab is silent, and sounds again when it comes back.
others.push(await visit({ width: 390, height: 844 }, '?scene=TestConcurrentAnimations', async (page) => {
  const setHidden = (hidden) => page.evaluate((h) => {
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (h ? 'hidden' : 'visible') });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
  const states = () => page.evaluate(() => window.sushi.audio.map((c) => c.state));
  await setHidden(true);
  await sleep(500);
  const hidden = await states();
  await setHidden(false);
  await sleep(500);
  const back = await states();
  check(hidden.length > 0 && hidden.every((s) => s === 'suspended') && back.every((s) => s === 'running'),
        `a hidden tab is silent and sounds again on return (${hidden} / ${back})`);
  return {};
}));

// The game at a phone's ratio 3, for the screenshot.
others.push(await visit({ width: 390, height: 844, deviceScaleFactor: 3 }, trace, async (page) => {
  await sleep(12000);
  await shot(page, 'web-390x844-game.png');
  return {};
}));

// The back key (Escape) on the title: a page cannot quit, the game goes on.
others.push(await visit({ width: 390, height: 844 }, '?scene=TestConcurrentAnimations', async (page) => {
  await sleep(500);
  await page.keyboard.press('Escape');
  await sleep(300);
  const before = await frames(page);
  await sleep(1000);
  const after = await frames(page);
  const coverShown = await page.evaluate(() => !document.getElementById('cover').classList.contains('hidden'));
  check(after > before && !coverShown, `Escape on the title leaves the game running (frames ${before} → ${after})`);
  // An uncaught error while the game goes on: a note that goes away, not a cover for good.
  // (From a script of the page's own: one puppeteer evaluates reaches the page as "Script error.")
  await page.addScriptTag({ content: "setTimeout(() => { throw new Error('thrown on purpose by the smoke test'); });" });
  await sleep(1800);
  const during = await page.evaluate(() => ({ note: !document.getElementById('note').hidden,
                                              cover: !document.getElementById('cover').classList.contains('hidden') }));
  await sleep(4500);
  const later = await page.evaluate(() => !document.getElementById('note').hidden);
  check(during.note && !during.cover && !later,
        `an error in a running game shows a passing note (${JSON.stringify(during)}, still shown later: ${later})`);
  return {};
}, { ignore: /thrown on purpose/ }));

// The page in the player's language, named for screen readers, with a full-screen button.
// (A browser profile of its own: the language stays stored, and the other visits are in English.)
const japanese = await browser.createBrowserContext();
others.push(await visit({ width: 390, height: 844 }, '?scene=TestConcurrentAnimations&lang=jp', async (page) => {
  await sleep(1500);
  const a = await page.evaluate(() => ({ lang: document.documentElement.lang, label: canvas.getAttribute('aria-label'),
                                         upright: document.getElementById('upright-text').textContent }));
  check(a.lang === 'ja', `<html lang> follows the language (${a.lang})`);
  check(a.label && a.label !== 'Sushi Counter' && /Sushi Counter/.test(a.label), `the canvas has a name in the language (${a.label})`);
  return {};
}, { context: japanese }));
await japanese.close();
{
  const page = await browser.newPage();
  await page.setViewport({ width: 1280, height: 800 });
  await page.goto(url + '?scene=TestConcurrentAnimations', { waitUntil: 'load' });
  await firstFrame(page, 'full screen');
  const offered = await page.evaluate(() => document.fullscreenEnabled);
  const coverButton = await page.evaluate(() => !document.getElementById('cover-fullscreen').hidden);
  check(!offered || coverButton, `a full-screen button where the browser offers it (offered ${offered}, shown ${coverButton})`);
  if (offered && coverButton) {
    await page.click('#cover-fullscreen');
    await sleep(500);
    const state = await page.evaluate(() => ({ full: !!document.fullscreenElement, started: window.sushi.started }));
    check(state.full && state.started, `the full-screen button starts the game full screen (${JSON.stringify(state)})`);
  }
  await page.close();
}

// A game on a desktop: 9:16 with bars.
others.push(await visit({ width: 1280, height: 800 }, trace, async (page) => {
  await sleep(6000);
  await shot(page, 'web-1280x800-game.png');
  return {};
}));
// A game on a phone held sideways.
others.push(await visit({ width: 915, height: 412, deviceScaleFactor: 2.625 }, trace, async (page) => {
  await sleep(10000);
  await shot(page, 'web-915x412-game.png');
  return {};
}));
// The bill: a careless player, and no advert to continue with.
for (const [w, h] of [[390, 844], [1280, 800]]) {
  others.push(await visit({ width: w, height: h }, '?scene=SampleScene&autoplay=monkey&seed=3&trace=1&tutorial=0&ads=fail',
                          async (page, lines) => {
    for (let i = 0; i < 300 && !lines.some((l) => l.includes('"name":"GameOver"')); ++i) await sleep(100);
    await sleep(2500);
    await shot(page, `web-${w}x${h}-bill.png`);
    return { billShown: lines.some((l) => l.includes('"name":"GameOver"')) };
  }));
}
check(others.slice(-2).every((v) => v.billShown), 'the bill after the bar runs out');

// One tab plays at a time: a second one defers and offers to play there; the game moves over
// after the first has saved, and back again; the settings of both stay.
{
  const tab = async (query) => {
    const page = await browser.newPage();
    await page.setViewport({ width: 390, height: 844, isMobile: true, hasTouch: true });
    const errors = [];
    page.on('pageerror', (e) => errors.push(String(e)));
    page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
    await page.goto(url + query, { waitUntil: 'load' });
    return { page, errors };
  };
  const state = (t) => t.page.evaluate(() => window.sushi.state);
  const waitState = async (t, want) => {
    for (let i = 0; i < 600 && (await state(t)) !== want; ++i) await sleep(100);
    return state(t);
  };
  const a = await tab('?scene=TestConcurrentAnimations&lang=it');
  await firstFrame(a.page, 'first tab');
  await a.page.touchscreen.tap(195, 422);
  const b = await tab('?scene=TestConcurrentAnimations&tutorial=0');
  const bWaits = await waitState(b, 'elsewhere');
  const bButton = await b.page.evaluate(() => !document.getElementById('action').hidden &&
                                              document.getElementById('msg').textContent);
  check(bWaits === 'elsewhere' && /another tab/.test(bButton || ''),
        `a second tab says the game is open elsewhere (${bWaits}: ${bButton})`);
  check((await state(a)) === 'playing', 'the first tab plays on meanwhile');
  // The player moves to the other tab (the one left behind is hidden, as in a real browser).
  await b.page.bringToFront();
  await b.page.click('#action');
  const aAfter = await waitState(a, 'elsewhere');
  await firstFrame(b.page, 'second tab after "play here"');
  const bPrefs = await prefsOf(b.page);
  check(aAfter === 'elsewhere', `"play here" stops the first tab (${aAfter})`);
  check(/language\tit/.test(bPrefs), "the second tab starts from the first tab's saved settings");
  // And back: the first tab takes over again and reloads from what the second one saved.
  await b.page.touchscreen.tap(195, 422);
  await sleep(500);
  await a.page.bringToFront();
  const reloaded = a.page.waitForNavigation({ waitUntil: 'load', timeout: 60000 }).catch(() => {});
  await a.page.click('#action');
  await waitState(b, 'elsewhere');
  await reloaded;
  await firstFrame(a.page, 'first tab taking the game back');
  const aPrefs = await prefsOf(a.page);
  check(/language\tit/.test(aPrefs) && /tutorialDone\t1/.test(aPrefs),
        `both tabs' settings survive the hand-overs (${JSON.stringify(aPrefs)})`);
  check(a.errors.length === 0 && b.errors.length === 0, 'two tabs: no error: ' + [...a.errors, ...b.errors].slice(0, 3).join(' | '));
  await a.page.close();
  await b.page.close();
}

// A file that does not come: a message in the player's words and a reload button, no developer text.
{
  const context = await browser.createBrowserContext();
  const v = await visit({ width: 390, height: 844 }, '?lang=fr', async (page) => {
    const shown = await page.evaluate(() => ({ msg: document.getElementById('msg').textContent,
                                               button: !document.getElementById('action').hidden &&
                                                       document.getElementById('action').textContent }));
    return { shown };
  }, {
    context, errorsExpected: true,
    before: async (page) => {
      await page.setRequestInterception(true);
      page.on('request', (r) => (r.url().includes('.wasm') ? r.respond({ status: 404, body: 'gone' }) : r.continue()));
    },
  });
  check(/chargé/.test(v.shown.msg) && v.shown.button === 'Recharger',
        `a missing file: a friendly message in the language and a reload button (${JSON.stringify(v.shown)})`);
  await context.close();
}

// A player of an older build: its settings, under the old storage name "/data", move over.
{
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.goto(url + 'manifest.webmanifest');
  await page.evaluate(() => new Promise((resolve, reject) => {
    const open = indexedDB.open('/data', 21);
    open.onupgradeneeded = () => open.result.createObjectStore('FILE_DATA').createIndex('timestamp', 'timestamp', { unique: false });
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const db = open.result;
      const text = 'sushi-prefs 1\ns\tlanguage\tes\ni\toldBuildMarker\t7\nend\t2\n';
      const tx = db.transaction('FILE_DATA', 'readwrite');
      tx.objectStore('FILE_DATA').put({ timestamp: new Date(), mode: 33206, contents: new TextEncoder().encode(text) },
                                      '/data/prefs.txt');
      tx.oncomplete = () => { db.close(); resolve(); };
      tx.onerror = () => reject(tx.error);
    };
  }));
  await page.goto(url + '?scene=TestConcurrentAnimations', { waitUntil: 'load' });
  await firstFrame(page, 'the old storage');
  const prefs = await prefsOf(page);
  const lang = await page.evaluate(() => document.documentElement.lang);
  check(/oldBuildMarker\t7/.test(prefs) && /language\tes/.test(prefs) && lang === 'es',
        `settings of an older build's storage are moved over (${JSON.stringify(prefs)}, lang ${lang})`);
  await context.close();
}

// Installable: the manifest, its icons, the touch icon and the favicon.
{
  const page = await browser.newPage();
  await page.goto(url + '?scene=TestConcurrentAnimations', { waitUntil: 'load' });
  const m = await page.evaluate(async () => {
    const link = document.querySelector('link[rel=manifest]');
    const manifest = await (await fetch(link.href)).json();
    const size = (src) => new Promise((resolve) => {
      const img = new Image();
      img.onload = () => resolve(`${img.naturalWidth}x${img.naturalHeight}`);
      img.onerror = () => resolve('broken');
      img.src = new URL(src, link.href).href;
    });
    const icons = [];
    for (const i of manifest.icons) icons.push({ ...i, real: await size(i.src) });
    return { manifest, icons, touch: await size(document.querySelector('link[rel=apple-touch-icon]').href),
             favicon: await size(document.querySelector('link[rel=icon]').href),
             persisted: window.sushi.persisted };
  });
  const has = (size, purpose) => m.icons.some((i) => i.sizes === size && i.real === size && i.purpose.split(' ').includes(purpose));
  check(m.manifest.name === 'Sushi Counter' && /^#[0-9a-f]{6}$/.test(m.manifest.theme_color) && m.manifest.start_url &&
        ['fullscreen', 'standalone'].includes(m.manifest.display), 'the manifest names the game, its colour and start');
  check(has('192x192', 'any') && has('512x512', 'any') && has('192x192', 'maskable') && has('512x512', 'maskable'),
        'icons of 192 and 512 pixels, plain and maskable: ' + JSON.stringify(m.icons.map((i) => [i.src, i.real])));
  check(m.touch === '180x180', `an apple-touch-icon (${m.touch})`);
  check(m.favicon !== 'broken', `a favicon (${m.favicon})`);
  console.log(`storage kept for good: ${m.persisted} (the browser decides; headless may say no)`);
  await page.close();
}

// Precompressed files go out compressed.
{
  const encoding = await new Promise((resolve) => {
    http.get(url + 'sushi-counter.wasm', { headers: { 'Accept-Encoding': 'gzip' } }, (res) => {
      res.resume();
      resolve(res.headers['content-encoding']);
    }).on('error', () => resolve('error'));
  });
  check(encoding === 'gzip', `the .wasm is sent precompressed (${encoding})`);
}

// Offline after one visit: the service worker has kept the build; with the server gone a new
// visit loads and plays.
{
  const page = await browser.newPage();
  await page.goto(url + '?scene=TestConcurrentAnimations', { waitUntil: 'load' });
  const kept = await page.evaluate(() => Promise.race([
    navigator.serviceWorker.ready.then(async () => {
      for (let i = 0; i < 300; ++i) {
        const names = await caches.keys();
        if (names.includes('sushi-counter-' + window.sushi.version)) return true;
        await new Promise((r) => setTimeout(r, 100));
      }
      return false;
    }),
    new Promise((r) => setTimeout(() => r(false), 60000)),
  ]));
  check(kept, "the service worker keeps the build's files");
  await page.close();
  await unserve();
  const v = await visit({ width: 390, height: 844 }, '?scene=TestConcurrentAnimations', async (p) => {
    const before = await frames(p);
    await sleep(1000);
    return { ran: (await frames(p)) - before };
  });
  check(v.firstFrame !== null && v.coverHidden && v.ran > 0, `offline, a new visit plays (${v.ran} frames in a second)`);
  others.push(v);
}

// A new build served on the same address: its worker takes over, and the next start is the new build.
{
  const copy = fs.mkdtempSync(path.join(outDir, 'next-build-'));
  fs.cpSync(pageDir, copy, { recursive: true });
  const old = fs.readFileSync(path.join(copy, 'sw.js'), 'utf8').match(/const VERSION = '([0-9a-f]+)'/)[1];
  const next = 'next' + old.slice(4);
  for (const f of ['sw.js', 'index.html']) {
    const file = path.join(copy, f);
    fs.writeFileSync(file, fs.readFileSync(file, 'utf8').replaceAll(old, next));
    for (const ext of ['.gz', '.br']) fs.rmSync(file + ext, { force: true });
  }
  const servedFrom = pageDir;
  pageDirNow = copy;
  await serve(Number(new URL(url).port));
  const page = await browser.newPage();
  await page.goto(url + '?scene=TestConcurrentAnimations', { waitUntil: 'load' });
  const before = await page.evaluate(() => window.sushi.version);
  const updated = await page.evaluate((v) => new Promise((resolve) => {
    const t0 = Date.now();
    const look = async () => {
      const names = await caches.keys();
      if (names.includes('sushi-counter-' + v) && !names.some((n) => n !== 'sushi-counter-' + v)) return resolve(true);
      if (Date.now() - t0 > 60000) return resolve(false);
      setTimeout(look, 100);
    };
    navigator.serviceWorker.getRegistration().then((r) => r && r.update()).catch(() => {}).then(look);
  }), next);
  await page.reload({ waitUntil: 'load' });
  await firstFrame(page, 'the new build');
  const after = await page.evaluate(() => window.sushi.version);
  check(before === old && updated && after === next,
        `a new build is fetched whole and starts next time (${before} → ${after}, old cache dropped: ${updated})`);
  await page.close();
  await unserve();
  pageDirNow = servedFrom;
  fs.rmSync(copy, { recursive: true, force: true });
}

for (const v of others) {
  check(v.errors.length === 0, 'other visits: no error: ' + v.errors.slice(0, 3).join(' | '));
  check(logErrors(v).length === 0, 'other visits: no error in the game log: ' + logErrors(v).slice(0, 3).join(' | '));
}

await browser.close();
console.log(`first frame ${Math.round(phone.firstFrame)} ms after page load; ${events.length} trace lines, ` +
            `${eaten} plates eaten, ${count('StackFull')} full stacks, ${phone.touches.taken} touches; ` +
            `screenshots in ${outDir}`);
console.log(`web: ${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
