// The page's service worker: every file of one build is kept in a cache named after the build, so
// the game starts without a network after one visit, and never mixes the files of two builds.
// A new build is a new worker (its version differs): it fetches the new set whole, then takes over
// and drops the old caches; the page that is open keeps the game it loaded.
'use strict';
const VERSION = '@VERSION@';
const CACHE = 'sushi-counter-' + VERSION;
const FILES = @PRECACHE@;
// Paths are relative to the worker, so the page works under any path of its server.
const base = new URL('./', self.location).href;
const kept = new Set(FILES.map((f) => new URL(f, base).href));

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    // Past the browser's own cache, so the set is this build's.
    await cache.addAll(FILES.map((f) => new Request(new URL(f, base), { cache: 'reload' })));
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys())
      if (name.startsWith('sushi-counter-') && name !== CACHE) await caches.delete(name);
    await self.clients.claim();
  })());
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  url.search = '';
  url.hash = '';
  const key = url.href === base ? new URL('index.html', base).href : url.href;
  if (!kept.has(key)) return;
  // The build's own files come from its cache; the network only when the cache lost one.
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    const hit = await cache.match(key);
    if (hit) return hit;
    const response = await fetch(request);
    if (response.ok) cache.put(key, response.clone());
    return response;
  })());
});

// The page asks which build its worker keeps (the smoke test, and a page checking for an update).
self.addEventListener('message', (event) => {
  if (event.data === 'version' && event.source) event.source.postMessage({ version: VERSION });
});
