// Keeps the whole build for offline play. The build stamps its file list and a version made from the
// files' contents, so a new build replaces the old copy as a whole, never file by file.
const VERSION = "@VERSION@";
const FILES = [@FILES@];
const CACHE = "hollowmere-" + VERSION;

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(CACHE).then((c) => c.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(
    caches.keys()
      .then((keys) => Promise.all(keys.filter((k) => k.startsWith("hollowmere-") && k !== CACHE).map((k) => caches.delete(k))))
      .then(() => self.clients.claim()));
});

// The build's files from the copy (the page and its parts must match each other); anything else from
// the network. A query string (?seed=, ?manual=) does not make a different page.
self.addEventListener("fetch", (event) => {
  if (event.request.method !== "GET") return;
  event.respondWith(
    caches.open(CACHE)
      .then((c) => c.match(event.request, { ignoreSearch: true }))
      .then((hit) => hit || fetch(event.request)));
});
