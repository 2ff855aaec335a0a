// Keeps the whole build for offline play. The build stamps its file list and a version made from the
// files' contents, so a new build replaces the old copy as a whole, never file by file.
const VERSION = "@VERSION@";
const FILES = [@FILES@];
const CACHE = "hollowmere-" + VERSION;
// The program's files are named by their contents: whatever the browser's cache holds of them is right.
// The rest keep their names and are revalidated, which costs a 304 when they have not changed.
const HASHED = /hollowmere\.[0-9a-f]{12}\.[a-z]+$/;

// The page itself, once, under both the names it is asked by. The first copy takes it from the browser's
// cache of the visit that installs the worker (under that visit's address, query and all); a newer
// build's copy asks the server.
async function page() {
  if (!self.registration.active) {
    for (const w of await self.clients.matchAll({ type: "window", includeUncontrolled: true })) {
      const r = await fetch(w.url, { cache: "force-cache" }).catch(() => null);
      if (r && r.ok) return r;
    }
  }
  const r = await fetch("./", { cache: "no-cache" });
  if (!r.ok) throw new Error("the page did not load: " + r.status);
  return r;
}

self.addEventListener("install", (event) => {
  const rest = FILES.filter((f) => f !== "./" && f !== "index.html")
    .map((f) => new Request(f, { cache: HASHED.test(f) ? "default" : "no-cache" }));
  // The first copy takes over at once; a newer build waits until the page says the game is in its menu.
  event.waitUntil((async () => {
    const c = await caches.open(CACHE);
    const p = await page();
    await c.put("./", p.clone());
    await c.put("index.html", p);
    await c.addAll(rest);
    if (!self.registration.active) await self.skipWaiting();
  })());
});

self.addEventListener("message", (event) => {
  if (event.data === "take-over") self.skipWaiting();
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
