// SPDX-License-Identifier: GPL-2.0-or-later
// The page's service worker: it keeps every file of the site in a cache, so that the page, once
// loaded, plays with no network and can be started from a home screen. The build names the cache
// after a hash of the files, so a new build installs a new cache and drops the old one.
const kCache = '@SLIVO_CACHE_NAME@';
// Each file with the SHA-256 of its build's bytes.
const kFiles = [@SLIVO_CACHED_FILES@];
// The full module, which watches recordings: kept as the page first loads it, or as it asks once
// it has a game kept, never at the install, which a first visit to play waits on.
const kLater = [@SLIVO_LATER_FILES@];
const kPrefix = 'slivo-';

function hex(buffer) {
  return Array.from(new Uint8Array(buffer), (byte) => byte.toString(16).padStart(2, '0')).join('');
}

// The page has just loaded these files, so the browser's HTTP cache has them: they are taken from
// there rather than fetched again. A copy that is not this build's (a last visit's, still in that
// cache) is fetched anew from the server.
async function keep(cache, [file, hash]) {
  for (const mode of ['force-cache', 'reload']) {
    const response = await fetch(new Request(file, {cache: mode}));
    if (!response.ok) throw new Error(`${file}: ${response.status}`);
    const body = await response.clone().arrayBuffer();
    if (hex(await crypto.subtle.digest('SHA-256', body)) === hash) {
      // The folder is its index.html, by either name.
      if (file === './') await cache.put('index.html', response.clone());
      await cache.put(file, response);
      return;
    }
  }
  throw new Error(`${file} is not this build's`);
}

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(kCache)
                      .then((cache) => Promise.all(kFiles.map((file) => keep(cache, file))))
                      .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
                      .then((names) => Promise.all(names
                          .filter((name) => name.startsWith(kPrefix) && name !== kCache)
                          .map((name) => caches.delete(name))))
                      .then(() => self.clients.claim()));
});

// The icons are asked for by the browser whenever it likes (the page's own perhaps while this
// worker installs, the home screen's only when the page is installed), so they are not fetched
// here but kept as the browser asks for them through the worker.
const kKeptWhenAsked = ['icon-32.png', 'icon-192.png', 'icon-512.png'];

// Keeps the full module's files not yet kept.
function keepLater(cache) {
  return Promise.all(kLater.map((file) => cache.match(file[0]).then((hit) => hit || keep(cache, file))));
}

self.addEventListener('message', (event) => {
  if (event.data === 'slivo-keep-viewer') event.waitUntil(caches.open(kCache).then(keepLater));
});

// The cache first: the files of one build belong together. Anything else (the licence texts, kept
// on the site but not in the copy) goes to the network.
self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET') return;
  const name = new URL(event.request.url).pathname.split('/').pop();
  event.respondWith(caches.open(kCache).then(async (cache) => {
    const hit = await cache.match(event.request, {ignoreSearch: true});
    if (hit) return hit;
    const later = kLater.find((file) => file[0] === name);
    if (later && new URL(event.request.url).origin === self.location.origin) {
      try {
        await keep(cache, later);
        return await cache.match(later[0]);
      } catch (error) {
        return fetch(event.request);  // not kept, but the page still gets it
      }
    }
    const response = await fetch(event.request);
    if (response.ok && kKeptWhenAsked.includes(name) &&
        new URL(event.request.url).origin === self.location.origin) {
      await cache.put(event.request, response.clone());
    }
    return response;
  }));
});
