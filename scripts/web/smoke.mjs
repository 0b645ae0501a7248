// Browser smoke test: the built page in headless Chromium, the bot playing a minute, its trace
// read from the console. Usage: node smoke.mjs URL OUT_DIR [SECONDS]
// The bot's touches are dispatched as touch events on the canvas by the page (index.html), so
// they reach the game through the browser and SDL; a real tap checks the trusted path.
// Prints one line of measures and ends with 'web: N passed, N failed'.
import puppeteer from 'puppeteer-core';
import fs from 'node:fs';
import path from 'node:path';

const [url, outDir, secondsArg] = process.argv.slice(2);
const seconds = Number(secondsArg || 60);
fs.mkdirSync(outDir, { recursive: true });

let passed = 0;
let failed = 0;
function check(ok, what) {
  if (ok) passed++;
  else {
    failed++;
    console.log('FAIL: ' + what);
  }
}

const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--enable-unsafe-swiftshader', '--autoplay-policy=user-gesture-required'],
});
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const touches = (page) => page.evaluate(() => ({ sent: window.sushi.touchesSent, taken: Module._sushi_touches_begun() }));

// One visit: loads the page at a size, taps the cover, then runs `play(page, lines)`.
async function visit(width, height, query, play) {
  const page = await browser.newPage();
  await page.setViewport({ width, height, isMobile: true, hasTouch: true, deviceScaleFactor: 1 });
  const lines = [];
  const errors = [];
  page.on('console', (m) => {
    const t = m.text();
    if (m.type() === 'error') errors.push(t);
    lines.push(t);
  });
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.goto(url + query, { waitUntil: 'load' });
  await page.waitForFunction(() => window.sushi && (window.sushi.firstFrameMs !== null || window.sushi.errors),
                             { timeout: 30000 });
  const firstFrame = await page.evaluate(() => window.sushi.firstFrameMs);
  // A real touch on the cover starts the game (and, in a real browser, its sound).
  await page.touchscreen.tap(width / 2, height / 2);
  await sleep(300);
  const coverHidden = await page.evaluate(() => document.getElementById('cover').classList.contains('hidden'));
  const result = { lines, errors, firstFrame, coverHidden, ...(await play(page, lines)) };
  await page.close();
  return result;
}
const shot = (page, name) => page.screenshot({ path: path.join(outDir, name) });
const logErrors = (v) => v.lines.filter((l) => /\berror\b/i.test(l) && !l.startsWith('{'));

const trace = '?autoplay=good&seed=2024&trace=1&tutorial=0';
const phone = await visit(390, 844, trace, async (page) => {
  await sleep(6000);
  await shot(page, 'web-390x844-game.png');
  await sleep(seconds * 1000);
  return { touches: await touches(page) };
});
const events = phone.lines.filter((l) => l.startsWith('{'));
fs.writeFileSync(path.join(outDir, 'web-trace.jsonl'), events.join('\n') + '\n');
fs.writeFileSync(path.join(outDir, 'web-console.log'), phone.lines.filter((l) => !l.startsWith('{')).join('\n') + '\n');
const count = (name) => events.filter((l) => l.includes('"name":"' + name + '"')).length;
const eaten = count('SushiTapped');
check(phone.firstFrame !== null, 'the page drew a first frame');
check(phone.coverHidden, 'a tap on the cover starts the game');
check(phone.touches.sent > 0 && phone.touches.taken === phone.touches.sent,
      `each of the bot's touches reaches the game once (sent ${phone.touches.sent}, taken ${phone.touches.taken})`);
check(eaten > 0, 'plates eaten (' + eaten + ')');
check(count('StackFull') > 0, 'a full stack');
check(phone.errors.length === 0, 'no error on the console: ' + phone.errors.slice(0, 3).join(' | '));
check(logErrors(phone).length === 0, 'no error in the game log: ' + logErrors(phone).slice(0, 3).join(' | '));

// The title on both screens; a real tap on the canvas is one touch, not a finger and a mouse.
const others = [];
for (const [w, h] of [[390, 844], [1280, 800]]) {
  const v = await visit(w, h, '?scene=TestConcurrentAnimations', async (page) => {
    await sleep(1500);
    await shot(page, `web-${w}x${h}-title.png`);
    const before = await touches(page);
    await page.touchscreen.tap(w / 2, h * 0.15);
    await sleep(500);
    const after = await touches(page);
    return { realTaps: after.taken - before.taken };
  });
  check(v.realTaps === 1, `a real tap on the canvas is one touch (${w}x${h}: ${v.realTaps})`);
  others.push(v);
}
// A game on a desktop: 9:16 with bars.
others.push(await visit(1280, 800, trace, async (page) => {
  await sleep(6000);
  await shot(page, 'web-1280x800-game.png');
  return {};
}));
// The bill: a careless player, and no advert to continue with.
for (const [w, h] of [[390, 844], [1280, 800]]) {
  others.push(await visit(w, h, '?scene=SampleScene&autoplay=monkey&seed=3&trace=1&tutorial=0&ads=fail',
                          async (page, lines) => {
    for (let i = 0; i < 300 && !lines.some((l) => l.includes('"name":"GameOver"')); ++i) await sleep(100);
    await sleep(2500);
    await shot(page, `web-${w}x${h}-bill.png`);
    return { billShown: lines.some((l) => l.includes('"name":"GameOver"')) };
  }));
}
for (const v of others) {
  check(v.errors.length === 0, 'other visits: no error: ' + v.errors.slice(0, 3).join(' | '));
  check(logErrors(v).length === 0, 'other visits: no error in the game log: ' + logErrors(v).slice(0, 3).join(' | '));
}
check(others.slice(-2).every((v) => v.billShown), 'the bill after the bar runs out');

await browser.close();
console.log(`first frame ${Math.round(phone.firstFrame)} ms after page load; ${events.length} trace lines, ` +
            `${eaten} plates eaten, ${count('StackFull')} full stacks, ${phone.touches.taken} touches; screenshots in ${outDir}`);
console.log(`web: ${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
