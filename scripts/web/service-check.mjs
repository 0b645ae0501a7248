// The page against its own service: sushi-server --web serves the built page beside the API, the
// good bot plays a game in headless Chromium, and the service proves the browser's replay by
// playing it natively. Passes when the page found the service, signed in, and the service
// recorded the game (200: its replay gave the bill the browser showed); the board then holds it.
// Usage: node service-check.mjs SUSHI_SERVER PAGE_DIR OUT_DIR [SECONDS]
// The replay the page sent is kept as OUT_DIR/browser-game.replay.
// Ends with 'service: N passed, N failed'.
import puppeteer from 'puppeteer-core';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

const [serverBin, pageDir, outDir, secondsArg] = process.argv.slice(2);
const seconds = Number(secondsArg || 240);
fs.mkdirSync(outDir, { recursive: true });
const dataDir = fs.mkdtempSync(path.join(outDir, 'service-'));
let passed = 0;
let failed = 0;
function check(ok, what) {
  if (ok) passed++;
  else failed++;
  console.log((ok ? 'ok: ' : 'FAIL: ') + what);
}

// The service on a free loopback port, with a data folder of its own.
const server = spawn(serverBin, ['--web', pageDir, '--listen', '127.0.0.1:0', '--data-dir', dataDir],
                     { stdio: ['ignore', 'pipe', 'inherit'] });
const cleanup = () => {
  server.kill('SIGTERM');
  fs.rmSync(dataDir, { recursive: true, force: true });
};
process.on('exit', cleanup);
const url = await new Promise((resolve, reject) => {
  let out = '';
  server.stdout.on('data', (d) => {
    out += d;
    const m = out.match(/listening on (http:\/\/[0-9.:]+)/);
    if (m) resolve(m[1] + '/');
  });
  server.on('exit', () => reject(new Error('sushi-server did not start')));
});

const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  headless: true,
  protocolTimeout: 600000,
  args: ['--no-sandbox', '--enable-unsafe-swiftshader'],
});
const page = await browser.newPage();
await page.setViewport({ width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 1 });
const lines = [];
page.on('console', (m) => lines.push(m.text()));
page.on('pageerror', (e) => lines.push('page error: ' + e));
// The browser's replay as it went to the service, kept for sushi-counter --verify.
const replayFile = path.join(outDir, 'browser-game.replay');
fs.rmSync(replayFile, { force: true });
page.on('request', (r) => {
  if (r.method() !== 'POST' || !r.url().endsWith('/v1/scores')) return;
  try {
    fs.writeFileSync(replayFile, JSON.parse(r.postData() || '{}').replay || '');
  } catch (e) {
    lines.push('could not keep the replay: ' + e);
  }
});
// Every message is found in the lines the game printed.
const find = (re) => lines.map((l) => l.match(re)).find((m) => m);
const started = Date.now();
await page.goto(url + '?autoplay=good&seed=2024&trace=1&tutorial=0', { waitUntil: 'load' });
await page.waitForFunction(() => window.sushi && window.sushi.firstFrameMs !== null, { timeout: 120000, polling: 100 });
check(await page.evaluate(() => window.sushi.service === true), 'the page found the service at its own origin');
await page.touchscreen.tap(195, 422);

let recorded = null;
while (!recorded && Date.now() - started < seconds * 1000) {
  await new Promise((r) => setTimeout(r, 500));
  recorded = find(/the service recorded a game of (\d+) points and (\d+) plates/);
  if (find(/refused a finished game/)) break;
}
check(!!find(/a new account was made for this device/), 'the page made an account with the service');
const token = await page.evaluate(() => {
  try {
    return JSON.parse(FS.readFile('/sushi-counter/cloud-token.json', { encoding: 'utf8' }))[location.origin].token;
  } catch (e) {
    return '';
  }
});
check(/^[0-9a-f]{16,}$/.test(token || ''), "the account's token is kept in the data folder the browser stores");
const refusal = find(/refused a finished game for good \((.*)\)/);
check(!!recorded, recorded ? `the service proved the browser's game: ${recorded[1]} points, ${recorded[2]} plates ` +
                             `(${Math.round((Date.now() - started) / 1000)} s)`
                           : `the service recorded no game in ${seconds} s` + (refusal ? ` (${refusal[1]})` : ''));
const board = await (await fetch(url + 'v1/boards/' + 'leaderboard_score' + '?period=all&limit=5')).json();
check(recorded && board.entries && board.entries.some((e) => String(e.value) === recorded[1]),
      'the leaderboard holds the proven score');
fs.writeFileSync(path.join(outDir, 'service-console.txt'), lines.join('\n') + '\n');
await browser.close();
console.log(`service: ${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);

