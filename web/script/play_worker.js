// The game page's service worker: it keeps the game's files so that
// {base}/play opens and plays with no network after one visit. It lies
// with the files of one build ({base}/viewer/VERSION/), which it keeps for
// good, as the server says they may be kept; the page itself it fetches
// first and keeps its last copy for when the network fails. Nothing else
// goes through it: the ranking's pages and its API are never kept, and a
// record made offline waits in the page for the player to send it.

const files = new URL("./", self.location.href); // {base}/viewer/VERSION/
const base = files.pathname.replace(/\/viewer\/[^/]+\/$/, "");
const CACHE = `potamop-play-${files.pathname.split("/").slice(-2, -1)[0]}`;
const GAME_FILES = [
  "play.js", "game.js", "keys.js", "records.js", "script.js", "steps.js", "storage.js", "play_test.js",
  "words.js", "bridge.js", "screen.js", "sound.js", "play.css", "play.wasm", "viewer-font.ttf",
].map((name) => new URL(name, files).pathname);
const PAGE = `${base}/play`;
// What the page shows besides the game: the ranking's style, its icons.
const PAGE_FILES = [`${base}/ranking.css`, `${base}/favicon.png`, `${base}/play.webmanifest`,
  `${base}/icons/potamop-128.png`, `${base}/icons/potamop-256.png`];

self.addEventListener("install", (event) => {
  event.waitUntil(
    caches.open(CACHE).then((cache) => cache.addAll([PAGE, ...GAME_FILES, ...PAGE_FILES])).then(() => self.skipWaiting()),
  );
});

// Another build's files go once this one's are in.
self.addEventListener("activate", (event) => {
  event.waitUntil(
    caches
      .keys()
      .then((names) => Promise.all(names.filter((n) => n.startsWith("potamop-play-") && n !== CACHE).map((n) => caches.delete(n))))
      .then(() => self.clients.claim()),
  );
});

async function fromCacheFirst(request) {
  const cache = await caches.open(CACHE);
  const kept = await cache.match(request, { ignoreSearch: true, ignoreVary: true });
  if (kept) return kept;
  const fetched = await fetch(request);
  if (fetched.ok) await cache.put(request, fetched.clone());
  return fetched;
}

async function fromNetworkFirst(request, fallback) {
  const cache = await caches.open(CACHE);
  try {
    const fetched = await fetch(request);
    if (fetched.ok) await cache.put(request, fetched.clone());
    return fetched;
  } catch (e) {
    const kept =
      (await cache.match(request, { ignoreVary: true })) ||
      (await cache.match(fallback, { ignoreSearch: true, ignoreVary: true }));
    if (kept) return kept;
    throw e;
  }
}

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET") return;
  const url = new URL(request.url);
  if (url.origin !== self.location.origin) return;
  if (GAME_FILES.includes(url.pathname)) event.respondWith(fromCacheFirst(request));
  else if (url.pathname === PAGE) event.respondWith(fromNetworkFirst(request, PAGE));
  else if (PAGE_FILES.includes(url.pathname)) event.respondWith(fromNetworkFirst(request, url.pathname));
  // Anything else (the board, entries, players, the API) is the network's.
});
