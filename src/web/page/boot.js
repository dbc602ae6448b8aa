// The page's script after its style, run before its modules: the title takes a click from its
// first paint, the first frame's files come from the page's own copies, and every fetch gets a
// time limit and the build's digest. A start that fails says why through report.js, run first.
"use strict";

(() => {
    const report = globalThis.kodarashiReport;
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

    // The title pane's face, in the page just before this script, handed to the browser as its
    // bytes: a face in the stylesheet would hold up the title's first layout. As bytes it needs no
    // file of its own (a blob, as fast), so the policy takes fonts from the site alone. From the
    // site when the page has no copy. The caption stays hidden until the face is in.
    const kTitleFace = "fonts/ComicNeue-Regular.otf";
    let titleFace = `url("${kTitleFace}")`;
    try {
        const copy = document.querySelector(`script[type="application/octet-stream"][data-file="${kTitleFace}"]`);
        if (copy) titleFace = fromBase64(copy.textContent.trim());
    } catch {
        // the site's file, then
    }
    const face = new FontFace("Kodarashi Comic", titleFace, { weight: "400", display: "block" });
    document.fonts.add(face);
    face.load().catch(() => {});

    // Long enough for a slow phone link, short enough that a request that never answers ends.
    const limit = report.limit;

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
    // Written straight into the decompressor: by way of a Blob, each copy's bytes made a round
    // trip through the browser's own process, which took most of the start on a slow phone.
    function unpack(block) {
        try {
            const packed = fromBase64(block.textContent.trim());
            const gunzip = new DecompressionStream("gzip");
            const writer = gunzip.writable.getWriter();
            writer.write(packed).catch(() => {});
            writer.close().catch(() => {});
            return new Response(gunzip.readable).arrayBuffer().catch(() => null);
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
    // The time limit counts from the last bytes received, so a slow link that keeps delivering is
    // waited for. That needs the body as it comes, which a fetch given a digest holds back until
    // the end: the page checks the digest itself, where it can (a secure context), else leaves it
    // to the browser, with the limit on the whole.
    function fetched(path) {
        const want = digest(path);
        const own = Boolean(want && globalThis.crypto?.subtle);
        const controller = new AbortController();
        let timer = 0;
        const wait = () => {
            clearTimeout(timer);
            timer = setTimeout(() => controller.abort(), limit);
        };
        wait();
        return fetch(path, { integrity: own ? "" : want, signal: controller.signal })
            .then(async (response) => {
                if (!response.ok) return null;
                if (!own || !response.body) return response.arrayBuffer();
                const reader = response.body.getReader();
                const chunks = [];
                let size = 0;
                for (let part = await reader.read(); !part.done; part = await reader.read()) {
                    wait();
                    chunks.push(part.value);
                    size += part.value.length;
                }
                const data = new Uint8Array(size);
                size = 0;
                for (const chunk of chunks) {
                    data.set(chunk, size);
                    size += chunk.length;
                }
                const dash = want.indexOf("-");
                const got = await crypto.subtle.digest(`SHA-${want.slice(3, dash)}`, data);
                return toBase64(new Uint8Array(got)) === want.slice(dash + 1) ? data.buffer : null;
            })
            .catch(() => null)
            .finally(() => clearTimeout(timer));
    }
    function toBase64(bytes) {
        let text = "";
        for (const byte of bytes) text += String.fromCharCode(byte);
        return btoa(text);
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

    const fail = report.fail;
    const say = report.say;
    let ready = false;

    // --- the title's click, kept until the game can act on it ---

    let titleClick = null;
    let clickKept = false;

    document.addEventListener("click", (event) => {
        if (event.button !== 0 || report.failed()) return;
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
            if (ready || report.failed()) return;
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
        // The game's module has begun to run (report.js looks for it once the page has arrived).
        begun: false,
        // The game can take the title's click: a kept one is acted on now, later ones at once.
        ready(onTitleClick) {
            if (!report.done()) return false;
            ready = true;
            titleClick = onTitleClick;
            if (clickKept) onTitleClick();
            return true;
        },
    };
})();
