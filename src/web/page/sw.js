// The service worker: keeps the files of one build on the first visit and answers from them, so
// the game starts offline; a new build is kept whole beside the old one and replaces it at once.

// The build writes these two lines: its version (a digest of every file) and the files to keep.
const kVersion = "unbuilt";
const kFiles = [];

const kPrefix = "kodarashi-";
const kCache = `${kPrefix}${kVersion}`;
// The synthesizer and its soundfont are kept only once the page has its sound on: a muted player
// never downloads them.
const isSound = (file) => file.startsWith("sound/");
const requestsFor = (files) => files.map((file) => new Request(file, { cache: "no-cache" }));

self.addEventListener("install", (event) => {
    // All or nothing: addAll fails if any file fails, and the old build then stays in charge. Each
    // file is asked for again from the server ("no-cache"): a file the page has just loaded costs
    // a 304, and none comes from an older build's copy in the browser's cache.
    event.waitUntil(caches.open(kCache).then((cache) => cache.addAll(requestsFor(kFiles.filter((file) => !isSound(file))))));
});

self.addEventListener("activate", (event) => {
    event.waitUntil((async () => {
        for (const name of await caches.keys()) {
            if (name.startsWith(kPrefix) && name !== kCache) await caches.delete(name);
        }
        await self.clients.claim();
    })());
});

// The page asks a waiting build to take over while its title still shows (see offline.js).
// The page says when its sound is on (see offline.js); a sound file that cannot be had now is
// simply not kept, and the next visit with sound asks again.
self.addEventListener("message", (event) => {
    if (event.data === "take over") self.skipWaiting();
    if (event.data === "keep sound") {
        event.waitUntil(caches.open(kCache).then((cache) => cache.addAll(requestsFor(kFiles.filter(isSound)))).catch(() => {}));
    }
});

self.addEventListener("fetch", (event) => {
    const request = event.request;
    if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) return;
    event.respondWith((async () => {
        const cache = await caches.open(kCache);
        const kept = await cache.match(request, { ignoreSearch: true });
        return kept ?? fetch(request);
    })());
});
