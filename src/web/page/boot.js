// The page's first script, run before its modules: the title takes a click from its first paint,
// the first frame's files come from the page's own copies, every fetch gets a time limit and the
// build's digest, and a start that fails says why on the page.
"use strict";

(() => {
    // The build lists every file of the site with its digest in the import map.
    let digests = {};
    try {
        digests = JSON.parse(document.querySelector('script[type="importmap"]').textContent).integrity || {};
    } catch {
        // no table: fetches go unchecked
    }
    const digest = (path) => digests[`./${path}`] || "";

    // A copy the page holds as base64, as bytes.
    function fromBase64(base64) {
        // The browser's own decoder where it has one.
        if (Uint8Array.fromBase64) return Uint8Array.fromBase64(base64);
        const text = atob(base64);
        const bytes = new Uint8Array(text.length);
        for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
        return bytes;
    }

    // The title pane's face, in the page just before this script: handed to the browser as a
    // file of its own (a blob), which it unpacks off the main thread as it does a fetched face,
    // where a face in the stylesheet would hold up the title's first layout. From the site when
    // the page has no copy. The caption stays hidden until the face is in.
    const kTitleFace = "fonts/ComicNeue-Regular.otf";
    let titleFace = `url("${kTitleFace}")`;
    try {
        const copy = document.querySelector(`script[type="application/octet-stream"][data-file="${kTitleFace}"]`);
        if (copy) titleFace = `url("${URL.createObjectURL(new Blob([fromBase64(copy.textContent.trim())], { type: "font/otf" }))}")`;
    } catch {
        // the site's file, then
    }
    const face = new FontFace("Kodarashi Comic", titleFace, { weight: "400", display: "block" });
    document.fonts.add(face);
    face.load().catch(() => {});

    // Long enough for a slow phone link, short enough that a request that never answers ends.
    // Tests set kodarashiFetchLimit (milliseconds) before the page runs.
    const limit = Number(globalThis.kodarashiFetchLimit) > 0 ? Number(globalThis.kodarashiFetchLimit) : 10000;

    // A promise that settles within the limit: with its value, or with `otherwise`.
    function within(promise, otherwise = null, ms = limit) {
        return new Promise((resolve) => {
            const timer = setTimeout(() => resolve(otherwise), ms);
            Promise.resolve(promise).then(
                (value) => {
                    clearTimeout(timer);
                    resolve(value);
                },
                () => {
                    clearTimeout(timer);
                    resolve(otherwise);
                });
        });
    }

    // The page holds its own copies of the files its first game frame needs (the build puts them
    // at its end, gzipped, as base64), readable once it is parsed.
    const parsed = new Promise((resolve) => {
        if (document.readyState !== "loading") resolve();
        else document.addEventListener("readystatechange", resolve, { once: true });
    });
    // All copies are unpacked at the first ask, side by side: the site's list names the tunes and
    // the sheet, which are then well on their way.
    let copies = null;
    function unpack(block) {
        try {
            const packed = fromBase64(block.textContent.trim());
            const unpacked = new Blob([packed]).stream().pipeThrough(new DecompressionStream("gzip"));
            return new Response(unpacked).arrayBuffer().catch(() => null);
        } catch {
            return Promise.resolve(null);
        }
    }
    // A promise of a copy's bytes (null when it is damaged), or undefined when the page has no
    // copy or cannot unpack one.
    function copyIn(path) {
        if (typeof DecompressionStream !== "function") return undefined;
        if (!copies) {
            copies = new Map();
            for (const block of document.querySelectorAll('script[type="application/octet-stream"]')) {
                if (block.dataset.encoding === "gzip" && !copies.has(block.dataset.file)) copies.set(block.dataset.file, unpack(block));
            }
        }
        return copies.get(path);
    }

    // A file of the site as bytes: the page's own copy, else fetched; null when it is missing,
    // late or not the file the build made.
    function bytes(path) {
        return parsed.then(() => copyIn(path) ?? fetched(path));
    }
    function fetched(path) {
        const controller = new AbortController();
        const timer = setTimeout(() => controller.abort(), limit);
        return fetch(path, { integrity: digest(path), signal: controller.signal })
            .then((response) => (response.ok ? response.arrayBuffer() : null))
            .catch(() => null)
            .finally(() => clearTimeout(timer));
    }

    // A picture of the site, checked like any file, as a decoded image; null when it cannot be had.
    async function image(path) {
        const data = await bytes(path);
        if (!data) return null;
        const url = URL.createObjectURL(new Blob([data]));
        const picture = new Image();
        picture.src = url;
        const decoded = await within(picture.decode().then(() => true), false);
        URL.revokeObjectURL(url);
        return decoded ? picture : null;
    }

    // --- the line that says what the page is doing, or why it stopped ---

    let failed = false;
    let ready = false;
    let watchdog = 0;

    function say(text) {
        const show = () => {
            const line = document.getElementById("PageStatus");
            if (!line) return;
            line.textContent = text;
            line.hidden = !text;
        };
        // The line may be parsed long before DOMContentLoaded, which waits on the modules.
        if (document.getElementById("PageStatus")) show();
        else document.addEventListener("DOMContentLoaded", show, { once: true });
    }

    function fail(reason) {
        if (failed || ready) return;
        failed = true;
        clearTimeout(watchdog);
        if (location.protocol === "file:") {
            say("The game could not start: it was opened as a file. Serve its folder, e.g. with make web-run, and open the address that prints.");
        } else {
            say(`The game could not start: ${reason}. Reload the page.`);
        }
        document.documentElement.dataset.failed = "true";
        document.documentElement.classList.remove("waiting");
    }

    // A module the page needs that does not load, or one that fails as it runs.
    window.addEventListener("error", (event) => {
        const target = event.target;
        if (target instanceof HTMLScriptElement && target.type === "module") fail("a part of it did not load");
        else if (event instanceof ErrorEvent) fail("a part of it failed as it loaded");
    }, true);
    window.addEventListener("unhandledrejection", () => fail("a part of it failed as it loaded"));
    // A page cut short holds a script that is not the one the policy's hash names.
    document.addEventListener("securitypolicyviolation", (event) => {
        if (event.effectiveDirective.startsWith("script-src")) fail("a part of it did not load");
    });

    // The module scripts have no time limit of their own.
    watchdog = setTimeout(() => fail("it took too long to load"), 2 * limit + 1000);

    // --- the title's click, kept until the game can act on it ---

    let titleClick = null;
    let clickKept = false;

    document.addEventListener("click", (event) => {
        if (event.button !== 0 || failed) return;
        const splash = document.getElementById("FrmSplash");
        // The caption has no click of its own.
        if (!splash || !splash.contains(event.target) || document.getElementById("SplashLabel1").contains(event.target)) return;
        if (titleClick) {
            titleClick();
            return;
        }
        if (clickKept) return;
        clickKept = true;
        setTimeout(() => {
            if (ready || failed) return;
            document.documentElement.classList.add("waiting");
            say("Loading the game\u2026");
        }, 300);
    }, true);

    // --- what the first game frame needs, taken once the title has painted ---

    // Taken when the game first asks (after the title's first paint, which the decoding would
    // otherwise hold up): the module's program, and the site's list with its tunes and sheet.
    let wasm = null;
    let files = null;
    const takeWasm = () => (location.protocol === "file:" ? Promise.resolve(null) : bytes("kodarashi.wasm"));
    const takeFiles = () => (location.protocol === "file:" ? Promise.resolve(null) : bytes("site.json"))
        .then((data) => {
            try {
                return data ? JSON.parse(new TextDecoder().decode(data)) : null;
            } catch {
                return null;
            }
        })
        .then((site) => {
            const tunes = (Array.isArray(site?.tunes) ? site.tunes : [])
                .filter((name) => typeof name === "string")
                .map((name) => [name, bytes(`tunes/${name}`)]);
            const file = site?.pictureSheet?.file;
            return { site, tunes, sheet: typeof file === "string" ? image(file) : null };
        });

    if (location.protocol === "file:") fail("");

    globalThis.kodarashiBoot = {
        digest,
        within,
        bytes,
        image,
        get wasm() {
            wasm ??= takeWasm();
            return wasm;
        },
        get files() {
            files ??= takeFiles();
            return files;
        },
        fail,
        // The game can take the title's click: a kept one is acted on now, later ones at once.
        ready(onTitleClick) {
            if (failed) return false;
            ready = true;
            clearTimeout(watchdog);
            document.documentElement.classList.remove("waiting");
            say("");
            titleClick = onTitleClick;
            if (clickKept) onTitleClick();
            return true;
        },
    };
})();
