// Times page load to first frame: N loads in fresh browser profiles (over the network) and N
// repeat loads in one profile (from the service worker's copy). Usage: node first-frame.mjs URL [N]
// Runs from the web cache's node-tools folder, beside puppeteer-core (as smoke.mjs does).
import puppeteer from 'puppeteer-core';

const [url, nArg] = process.argv.slice(2);
const n = Number(nArg || 6);
const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--enable-unsafe-swiftshader'],
});
async function load(context) {
  const page = await context.newPage();
  await page.setViewport({ width: 390, height: 844, isMobile: true, hasTouch: true });
  await page.goto(url + '?scene=TestConcurrentAnimations', { waitUntil: 'load' });
  await page.waitForFunction(() => window.sushi && window.sushi.firstFrameMs !== null, { timeout: 120000 });
  const ms = await page.evaluate(() => Math.round(window.sushi.firstFrameMs));
  const kept = await page.evaluate(() => navigator.serviceWorker.ready.then(() => true));
  await page.close();
  return kept && ms;
}
await load(browser.defaultBrowserContext());  // the browser's own first start is not timed
const fresh = [];
for (let i = 0; i < n; ++i) {
  const context = await browser.createBrowserContext();
  fresh.push(await load(context));
  await context.close();
}
const context = await browser.createBrowserContext();
await load(context);
await new Promise((r) => setTimeout(r, 3000));  // the worker fetches the build once
const again = [];
for (let i = 0; i < n; ++i) again.push(await load(context));
await browser.close();
console.log(`first frame, new visitor: ${fresh.join(', ')} ms; returning (service worker): ${again.join(', ')} ms`);
