// Browser smoke test: the built page in headless Chromium, the bot playing a minute, its trace
// read from the console. Usage: node smoke.mjs URL OUT_DIR [SECONDS]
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

// One visit: loads the page at a size, taps the cover, keeps screenshots, lets the game run.
async function visit(width, height, query, runSeconds, shots) {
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
  for (const [at, name] of shots) {
    await sleep(at * 1000);
    await page.screenshot({ path: path.join(outDir, name) });
  }
  await sleep(runSeconds * 1000);
  await page.close();
  return { lines, errors, firstFrame, coverHidden };
}

const trace = '?autoplay=good&seed=2024&trace=1&tutorial=0';
const phone = await visit(390, 844, trace, seconds, [[6, 'web-390x844-game.png']]);
const events = phone.lines.filter((l) => l.startsWith('{'));
fs.writeFileSync(path.join(outDir, 'web-trace.jsonl'), events.join('\n') + '\n');
fs.writeFileSync(path.join(outDir, 'web-console.log'), phone.lines.filter((l) => !l.startsWith('{')).join('\n') + '\n');
const count = (name) => events.filter((l) => l.includes('"name":"' + name + '"')).length;
const eaten = count('SushiTapped');
check(phone.firstFrame !== null, 'the page drew a first frame');
check(phone.coverHidden, 'a tap on the cover starts the game');
check(eaten > 0, 'plates eaten (' + eaten + ')');
check(count('StackFull') > 0, 'a full stack');
check(phone.errors.length === 0, 'no error on the console: ' + phone.errors.slice(0, 3).join(' | '));
const logErrors = phone.lines.filter((l) => /\berror\b/i.test(l) && !l.startsWith('{'));
check(logErrors.length === 0, 'no error in the game log: ' + logErrors.slice(0, 3).join(' | '));

// The title on both screens, and a game on a desktop: 9:16 with bars.
const title = '?scene=TestConcurrentAnimations';
const titles = [await visit(390, 844, title, 0, [[1.5, 'web-390x844-title.png']]),
                await visit(1280, 800, title, 0, [[1.5, 'web-1280x800-title.png']])];
const desk = await visit(1280, 800, trace, 0, [[6, 'web-1280x800-game.png']]);
for (const v of [...titles, desk]) check(v.errors.length === 0, 'other visits: no error: ' + v.errors.slice(0, 3).join(' | '));

await browser.close();
console.log(`first frame ${Math.round(phone.firstFrame)} ms after page load; ${events.length} trace lines, ` +
            `${eaten} plates eaten, ${count('StackFull')} full stacks; screenshots in ${outDir}`);
console.log(`web: ${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
