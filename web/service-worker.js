'use strict';

// Keeps the page's files so that, after one visit, the game loads and
// plays with no network. The build writes the list of files below, each
// with the hash of its bytes, and names the cache by a hash of them all:
// a new deploy installs a new cache, in full or not at all (a file whose
// bytes do not match fails the install, to be tried again at the next
// visit), and the old one goes once no page uses it any more. So a page
// never mixes the files of two deploys.
const FILES = [/* @FILES@ */];
const CACHE = 'adivina-@VERSION@';

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(
    FILES.map(([name, integrity]) => new Request(name, { cache: 'reload', integrity })))));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names
      .filter((name) => name.startsWith('adivina-') && name !== CACHE)
      .map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET') {
    return;
  }
  event.respondWith(caches.open(CACHE)
    .then((cache) => cache.match(event.request, { ignoreSearch: true }))
    .then((kept) => kept || fetch(event.request)));
});
