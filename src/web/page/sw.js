// The service worker: keeps the files of one build on the first visit and answers from them, so
// the game starts offline; a new build is kept whole beside the old one and replaces it, while a
// tab already playing keeps its own build's files until it reloads.

// The build writes these two lines: its version (a digest of every file) and each file to keep
// with its SHA-256 (the page at "./" is index.html).
const kVersion = "unbuilt";
const kFiles = {};

// Caches are named by the worker's scope: two builds under one origin (/a/ and /b/) keep theirs.
const kPrefix = `kodarashi ${self.registration.scope} `;
const kCache = `${kPrefix}${kVersion}`;
// Which build each tab was started on: an entry in that build's cache, keyed by the tab's id.
const clientKey = (id) => new URL(`./.kodarashi-client/${encodeURIComponent(id)}`, self.registration.scope).href;
const isClientKey = (url) => url.includes("/.kodarashi-client/");

// The synthesizer and its soundfont are kept only once the page has its sound on: a muted player
// never downloads them.
const isSound = (file) => file.startsWith("sound/");

const hex = (buffer) => [...new Uint8Array(buffer)].map((b) => b.toString(16).padStart(2, "0")).join("");

// Each file asked for again from the server ("no-cache": a file the page has just loaded costs a
// 304, and none comes from an older build's copy in the browser's cache) and kept only if it is
// the build's own: an error page, a file cut short on the way or one of another build fails the
// whole keep, and the next visit tries again. A redirected answer is kept as a plain one, so the
// page is served at both of its addresses whichever the host sends to the other.
async function keep(files) {
    const answers = await Promise.all(files.map(async (file) => {
        const response = await fetch(new Request(file, { cache: "no-cache" }));
        if (!response.ok) throw new Error(`${file}: ${response.status}`);
        const body = await response.arrayBuffer();
        if (hex(await crypto.subtle.digest("SHA-256", body)) !== kFiles[file]) throw new Error(`${file}: not this build's`);
        const type = response.headers.get("Content-Type");
        return [file, new Response(body, { headers: type ? { "Content-Type": type } : {} })];
    }));
    const cache = await caches.open(kCache);
    await Promise.all(answers.map(([file, response]) => cache.put(file, response)));
}

self.addEventListener("install", (event) => {
    // All or nothing: the old build stays in charge when any file fails.
    event.waitUntil(keep(Object.keys(kFiles).filter((file) => !isSound(file))).catch(async (error) => {
        await caches.delete(kCache);
        throw error;
    }));
});

const openTabs = async () => (await self.clients.matchAll({ type: "window", includeUncontrolled: true })).map((c) => c.id);

// An older build's cache goes once no open tab was started on it. (Caches named before they were
// named by scope go too.)
async function dropUnused() {
    const open = new Set(await openTabs());
    for (const name of await caches.keys()) {
        if (/^kodarashi-[0-9a-f]{16}$/.test(name)) await caches.delete(name);
        if (!name.startsWith(kPrefix) || name === kCache) continue;
        const cache = await caches.open(name);
        const tabs = (await cache.keys()).map((request) => request.url).filter(isClientKey);
        if (!tabs.some((url) => open.has(decodeURIComponent(url.slice(url.lastIndexOf("/") + 1))))) await caches.delete(name);
    }
}

// The first build kept here takes over the tabs that loaded it from the server.
async function noteFirstTabs() {
    if ((await caches.keys()).some((name) => name.startsWith(kPrefix) && name !== kCache)) return;
    const cache = await caches.open(kCache);
    await Promise.all((await openTabs()).map((id) => cache.put(clientKey(id), new Response(""))));
}

self.addEventListener("activate", (event) => {
    event.waitUntil(noteFirstTabs().then(dropUnused).then(() => self.clients.claim()));
});

// The page asks a waiting build to take over while its title still shows, and says when it has
// started (see offline.js). The page says when its sound is on (see offline.js); a sound file that cannot be had now is
// simply not kept, and the next visit with sound asks again.
self.addEventListener("message", (event) => {
    if (event.data === "take over") self.skipWaiting();
    if (event.data === "tab started") event.waitUntil(dropUnused());
    if (event.data === "keep sound") event.waitUntil(keep(Object.keys(kFiles).filter(isSound)).catch(() => {}));
});

// The cache of the build a tab was started on: this one's for a tab this worker started, an older
// build's still kept for a tab that began on it.
async function cacheFor(clientId) {
    if (clientId) {
        for (const name of await caches.keys()) {
            if (!name.startsWith(kPrefix) || name === kCache) continue;
            const cache = await caches.open(name);
            if (await cache.match(clientKey(clientId))) return cache;
        }
    }
    return caches.open(kCache);
}

self.addEventListener("fetch", (event) => {
    const request = event.request;
    if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) return;
    if (request.mode === "navigate") {
        // A page loaded now is this build's: its tab is noted, and older builds' tabs looked over.
        event.respondWith((async () => {
            const cache = await caches.open(kCache);
            const kept = await cache.match(request, { ignoreSearch: true });
            if (!kept) return fetch(request);
            const id = event.resultingClientId;
            event.waitUntil((id ? cache.put(clientKey(id), new Response("")) : Promise.resolve()).then(dropUnused));
            return kept;
        })());
        return;
    }
    event.respondWith((async () => {
        const cache = await cacheFor(event.clientId);
        const kept = await cache.match(request, { ignoreSearch: true });
        return kept ?? fetch(request);
    })());
});
