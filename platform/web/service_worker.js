// SPDX-License-Identifier: GPL-2.0-or-later
// The page's service worker: it keeps every file of the site in a cache, so that the page, once
// loaded, plays with no network and can be started from a home screen. The build names the cache
// after a hash of the files, so a new build installs a new cache and drops the old one.
const kCache = '@SLIVO_CACHE_NAME@';
const kFiles = [@SLIVO_CACHED_FILES@];
const kPrefix = 'slivo-';

// The files straight from the server: the browser's HTTP cache may still hold the last build's.
self.addEventListener('install', (event) => {
  const requests = kFiles.map((file) => new Request(file, {cache: 'reload'}));
  event.waitUntil(caches.open(kCache)
                      .then((cache) => cache.addAll(requests))
                      .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
                      .then((names) => Promise.all(names
                          .filter((name) => name.startsWith(kPrefix) && name !== kCache)
                          .map((name) => caches.delete(name))))
                      .then(() => self.clients.claim()));
});

// The cache first: the files of one build belong together. Anything else goes to the network.
self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET') return;
  event.respondWith(caches.open(kCache)
                        .then((cache) => cache.match(event.request, {ignoreSearch: true}))
                        .then((hit) => hit || fetch(event.request)));
});
