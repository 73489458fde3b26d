'use strict';

// Keeps the page's files so that, after one visit, the game loads and
// plays with no network. The build writes the list of files below, each
// with the hash of its bytes, and names the cache by a hash of them all:
// a new deploy installs a new cache, in full or not at all (a file whose
// bytes do not match fails the install, to be tried again at the next
// visit), and the old one goes once no page uses it any more. So a page
// never mixes the files of two deploys.
const FILES = [/* @FILES@ */];

// Cache storage is the whole origin's, and one host may have several
// copies of the page (a release and a test copy, two versions), each in a
// folder with a worker of its own: a cache's name says whose it is, and a
// worker deletes only its own copy's older caches.
const COPY = `adivina ${self.registration.scope}`;
const CACHE = `${COPY} @VERSION@`;

// A host may answer a file with a redirect (index.html to its folder, a
// common default); the browser refuses a redirected response for a
// navigation, so the cache keeps the bytes as a plain response.
function plain(response) {
  if (!response.ok) {
    throw new TypeError(`${response.url}: ${response.status}`);
  }
  return response.redirected
    ? new Response(response.body, {
      status: response.status, statusText: response.statusText, headers: response.headers,
    })
    : response;
}

// Every file is fetched and checked before any is kept; a cache that a
// failed install left part-filled serves no page, and goes when a later
// deploy of this copy activates. The same bytes under two names (the
// page, as its folder and as index.html) are fetched once. A file is asked
// of the host, not of the browser's cache, which may hold an older
// release's; but the module's name is its hash, so the copy the page has
// just fetched is the right one, and a first visit fetches it only once.
const NAMED_BY_ITS_BYTES = /^adivina-[0-9a-f]{16}\.wasm$/;

self.addEventListener('install', (event) => {
  const names = new Map();  // integrity to the names with those bytes
  for (const [name, integrity] of FILES) {
    names.set(integrity, [...(names.get(integrity) || []), name]);
  }
  event.waitUntil(Promise.all([...names].map(([integrity, [name]]) => fetch(new Request(name, {
    cache: NAMED_BY_ITS_BYTES.test(name) ? 'force-cache' : 'reload', integrity,
  })).then(plain)))
    .then((responses) => caches.open(CACHE).then((cache) => Promise.all(
      [...names.values()].flatMap((same, i) => same.map((name, j) =>
        cache.put(name, j === same.length - 1 ? responses[i] : responses[i].clone())))))));
});

// This copy's older caches: named by its folder, or, from before caches
// were, holding its folder's page.
async function older(name) {
  if (name === CACHE) {
    return false;
  }
  if (name.startsWith(`${COPY} `)) {
    return true;
  }
  return /^adivina-[0-9a-f]{16}$/.test(name) &&
    (await (await caches.open(name)).match(self.registration.scope)) !== undefined;
}

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.map(async (name) => {
      if (await older(name)) {
        await caches.delete(name);
      }
    })))
    .then(() => self.clients.claim()));
});

// A page whose run has ended takes the new release this worker brings: it
// stops waiting for the old release's pages to close (those go on with
// what they have loaded, and are offered the new release in turn).
self.addEventListener('message', (event) => {
  if (event.data === 'take over') {
    self.skipWaiting();
  }
});

// A cache that cannot be opened or read (storage evicted, or refused) is
// no cache: the network still serves.
self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET') {
    return;
  }
  event.respondWith(caches.open(CACHE)
    .then((cache) => cache.match(event.request, { ignoreSearch: true }))
    .catch(() => undefined)
    .then((kept) => kept || fetch(event.request)));
});
