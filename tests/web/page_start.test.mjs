// The page's own start in a real browser: files that fail, requests that never answer, damaged
// files, Back, the early click, sound outside a secure context and while muted, and the page's
// Content-Security-Policy. The site is the built one; the tests break it with request routes.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { createServer } from "node:http";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { fileURLToPath, pathToFileURL } from "node:url";
import { gunzipSync } from "node:zlib";

import { audioTap, launchBrowser, openSite, closeSite } from "./browser.mjs";

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const site = process.env.KODARASHI_WEB_SITE || path.join(repo, "build-web/site");

// The page's time limit for one request in these tests, in milliseconds.
const kLimit = 2000;
const kFailLine = /^The game could not start: .+\. Reload the page\.$/;

let server;
let browser;

before(async () => {
    ({ server, browser } = await openSite(site));
});

after(async () => {
    await closeSite({ server, browser });
});

// A fresh context whose pages use the short time limit and keep their console problems and
// the policy's violations; `routes` maps a file of the site to how it is answered.
async function open(t, { url = server.url, routes = {}, copies = true, context: options = {}, on = browser, init, limit = kLimit } = {}) {
    const context = await on.newContext({ viewport: { width: 800, height: 600 }, ...options });
    t.after(() => context.close());
    if (!copies) await servePage(context, withoutCopies);
    await context.addInitScript((limit) => {
        globalThis.kodarashiFetchLimit = limit;
        globalThis.violations = [];
        document.addEventListener("securitypolicyviolation", (event) => globalThis.violations.push(event.violatedDirective));
    }, limit);
    for (const script of [init].flat()) if (script) await context.addInitScript(script);
    for (const [file, answer] of Object.entries(routes)) await context.route(`**/${file}`, answer);
    // The page's requests and its offline worker's.
    const everyRequest = [];
    context.on("request", (request) => everyRequest.push(new URL(request.url()).pathname));
    const page = await context.newPage();
    page.everyRequest = everyRequest;
    page.problems = [];
    page.on("console", (message) => {
        if (message.type() === "error" || message.type() === "warning") page.problems.push(message.text());
    });
    page.on("pageerror", (error) => page.problems.push(error.message));
    page.requested = [];
    page.on("request", (request) => page.requested.push(new URL(request.url()).pathname));
    // A request that never answers holds the page's load event, so only the navigation is awaited.
    await page.goto(url, { waitUntil: "commit" });
    return page;
}

// The built page, or the page as `change` leaves it, for every navigation of the context.
const page0 = () => readFileSync(path.join(site, "index.html"), "utf8");
async function servePage(context, change) {
    await context.route((url) => url.pathname === "/" || url.pathname === "/index.html",
        (route) => route.fulfill({ status: 200, contentType: "text/html", body: change(page0()) }));
}
// The page without its own copies of the first frame's files, which it then fetches, each with
// the time limit and digest of any fetch.
const kCopy = /<script type="application\/octet-stream" data-file="([^"]+)"[^>]*>([^<]*)<\/script>\n/g;
const withoutCopies = (html) => html.replace(kCopy, "");

const ready = (page) => page.waitForFunction(() => document.documentElement.dataset.ready === "true")
    .then(() => page.evaluate(() => Promise.all([globalThis.kodarashi.ready, globalThis.kodarashi.fonts])));
const state = (page) => page.evaluate(() => globalThis.kodarashi.state());
const statusLine = (page) => page.locator("#PageStatus");

async function startGame(page) {
    await page.click("#TitlePicture", { position: { x: 150, y: 60 } });
    await page.waitForFunction(() => globalThis.kodarashi.started());
}

// How a broken server answers: missing, half the file, an error page, or the wrong type.
const file = (name) => readFileSync(path.join(site, name));
const answers = {
    missing: () => (route) => route.fulfill({ status: 404, contentType: "text/plain", body: "not found" }),
    cut: (name) => (route) => {
        const bytes = file(name);
        return route.fulfill({ status: 200, headers: { "Content-Type": contentType(name) }, body: bytes.subarray(0, bytes.length >> 1) });
    },
    html: () => (route) => route.fulfill({ status: 200, contentType: "text/html", body: "<!doctype html><title>Oops</title><p>Try again later.</p>" }),
    plain: (name) => (route) => route.fulfill({ status: 200, contentType: "text/plain", body: file(name) }),
    // Taken and never answered.
    never: () => () => {},
};

function contentType(name) {
    if (name.endsWith(".js")) return "text/javascript";
    if (name.endsWith(".wasm")) return "application/wasm";
    if (name.endsWith(".png")) return "image/png";
    return "application/octet-stream";
}

// The view as the map says, from the single GIFs; compared with the page's canvas.
async function viewMatchesMap(page) {
    const mismatch = await page.evaluate(async () => {
        const canvas = document.getElementById("View");
        const copy = document.createElement("canvas");
        copy.width = copy.height = 224;
        const c = copy.getContext("2d", { willReadFrequently: true });
        c.drawImage(canvas, 0, 0);
        const view = c.getImageData(0, 0, 224, 224).data;
        // Each square is one opaque picture: it must not be a white square.
        for (let i = 0; i < 49; ++i) {
            const x = (i % 7) * 32, y = Math.floor(i / 7) * 32;
            let white = true;
            for (let dy = 0; dy < 32 && white; ++dy) {
                for (let dx = 0; dx < 32 && white; ++dx) {
                    const k = ((y + dy) * 224 + x + dx) * 4;
                    if (view[k] !== 255 || view[k + 1] !== 255 || view[k + 2] !== 255) white = false;
                }
            }
            if (white) return `square ${i} is blank`;
        }
        return null;
    });
    assert.equal(mismatch, null);
}

// A bare context whose pages use the short time limit, for a test that closes it itself.
async function limitedContext() {
    const context = await browser.newContext();
    await context.addInitScript((limit) => {
        globalThis.kodarashiFetchLimit = limit;
    }, kLimit);
    return context;
}

// Where a text the built page must hold begins in it.
function offsetIn(html, text) {
    const i = html.indexOf(text);
    assert.ok(i > 0, text);
    return i;
}

// Text or bytes in `count` pieces.
const inPieces = (whole, count) => Array.from({ length: count }, (_, i) =>
    whole.slice(Math.floor((i * whole.length) / count), Math.floor(((i + 1) * whole.length) / count)));

// The built site, with one file (by its address) sent in pieces, each a little more than half the
// page's time limit after the last; `end: false` leaves the answer open after them.
async function slowServer(address, pieces, { end = true } = {}) {
    const open = [];
    const slow = createServer((request, response) => {
        const pathname = decodeURIComponent(new URL(request.url, "http://127.0.0.1").pathname);
        if (pathname !== address) {
            const name = path.join(site, pathname === "/" ? "index.html" : pathname);
            response.writeHead(200, { "Content-Type": name.endsWith(".html") ? "text/html" : contentType(name) });
            response.end(readFileSync(name));
            return;
        }
        open.push(response);
        response.writeHead(200, { "Content-Type": address === "/" ? "text/html" : contentType(address) });
        let i = 0;
        const next = () => {
            if (i < pieces.length) response.write(pieces[i++]);
            if (i < pieces.length) setTimeout(next, kLimit / 2 + 200);
            else if (end) response.end();
        };
        next();
    });
    await new Promise((resolve) => slow.listen(0, "127.0.0.1", resolve));
    return {
        url: `http://127.0.0.1:${slow.address().port}/`,
        close: () => {
            for (const response of open) response.destroy();
            return new Promise((resolve) => slow.close(resolve));
        },
    };
}

describe("a start that fails says why on the page", () => {
    test("the page cut short, its program's copy damaged, or a fetched program broken: the one line, soon", async (t) => {
        const html = page0();
        const at = (text) => offsetIn(html, text);
        const program = at('data-file="kodarashi.wasm"');
        const cases = [
            // A connection dropped inside the program's copy, inside the module, or just before it.
            ["cut in the program's copy", () => html.slice(0, program + 20000)],
            ["cut in the module", () => html.slice(0, at('<script type="module">') + 5000)],
            ["cut before the module", () => html.slice(0, at('<script type="module">'))],
            // One character of the program's copy changed: its gzip check fails.
            ["program's copy damaged", () => html.slice(0, program + 5000) + (html[program + 5000] === "A" ? "B" : "A") + html.slice(program + 5001)],
            // Without its copies the page fetches the program, checked against its digest.
            ...["missing", "cut", "html"].map((how) => [`program fetched ${how}`, withoutCopies, how]),
        ];
        const missed = [];
        for (const [name, change, how] of cases) {
            const context = await limitedContext();
            await servePage(context, change);
            if (how) await context.route("**/kodarashi.wasm", answers[how]("kodarashi.wasm"));
            const page = await context.newPage();
            const begun = Date.now();
            await page.goto(server.url);
            await page.waitForFunction(() => document.documentElement.dataset.failed === "true", null, { timeout: 4 * kLimit + 2000 })
                .catch(() => missed.push(`${name}: no line`));
            const line = await statusLine(page).textContent();
            if (!kFailLine.test(line)) missed.push(`${name}: "${line}"`);
            if (Date.now() - begun > 4 * kLimit + 2000) missed.push(`${name}: late`);
            // A click on the title after the failure opens nothing.
            await page.click("#TitlePicture").catch(() => {});
            if (!(await page.locator("#FrmMain").isHidden())) missed.push(`${name}: the game opened`);
            await context.close();
        }
        assert.deepEqual(missed, []);
    });

    // Wherever the connection drops, whatever of the page is damaged, and whatever policy of the
    // server's holds its scripts or its style back, the line comes soon after the page's end.
    test("a page cut anywhere, damaged or held back by a server's policy: the one line, soon", async (t) => {
        const html = page0();
        const at = (text) => offsetIn(html, text);
        const flip = (i) => html.slice(0, i) + (html[i] === "a" ? "b" : "a") + html.slice(i + 1);
        const cases = [
            ["cut in the style", { body: html.slice(0, at("<style>") + 3000) }],
            ["cut in the import map", { body: html.slice(0, at('<script type="importmap">') + 2000) }],
            ["cut in the face's copy", { body: html.slice(0, at('data-file="fonts/') + 9000) }],
            ["cut in boot.js", { body: html.slice(0, at("const report = globalThis.kodarashiReport") + 500) }],
            ["cut after the head", { body: html.slice(0, at("<body>") + 200) }],
            ["cut just before the status line", { body: html.slice(0, at('<p id="PageStatus"')) }],
            ["cut in a tune's copy", { body: html.slice(0, at('data-file="tunes/') + 3000) }],
            ["a character of the style changed", { body: flip(at("<style>") + 200) }],
            ["a character of boot.js changed", { body: flip(at("const report = globalThis.kodarashiReport") + 10) }],
            ["the server's own style-src 'self'", { body: html, headers: { "Content-Security-Policy": "style-src 'self'" } }],
        ];
        const missed = [];
        for (const [name, answer] of cases) {
            const context = await limitedContext();
            await context.route((url) => url.pathname === "/", (route) =>
                route.fulfill({ status: 200, headers: { "Content-Type": "text/html", ...answer.headers }, body: answer.body }));
            const page = await context.newPage();
            await page.goto(server.url);
            const begun = Date.now();
            const line = await page.waitForFunction(() => {
                const status = document.getElementById("PageStatus");
                return !status?.hidden && status?.offsetParent !== undefined && status?.textContent;
            }, null, { timeout: 4000 }).then((handle) => handle.jsonValue(), () => "");
            if (!kFailLine.test(line)) missed.push(`${name}: "${line}"`);
            else if (Date.now() - begun > 3000) missed.push(`${name}: late`);
            await context.close();
        }
        assert.deepEqual(missed, []);
    });

    test("a server's policy that holds back every inline script: the page's static line", async (t) => {
        const page = await open(t, { routes: { "": (route) => route.fulfill({
            status: 200, headers: { "Content-Type": "text/html", "Content-Security-Policy": "default-src 'self'" }, body: page0() }) } });
        await page.waitForLoadState("load");
        const line = page.locator("#ScriptsOff");
        assert.equal(await line.isVisible(), true);
        assert.match(await line.textContent(), kFailLine);
        page.problems.length = 0;  // the browser reports each refused script
    });

    test("the page arriving slowly is waited for, and a page that stops arriving says so", async (t) => {
        const html = page0();
        const split = html.indexOf('data-file="kodarashi.wasm"') + 10000;
        for (const [name, pauses, stalls] of [["slow", 6, false], ["stalled", 1, true]]) {
            // The page in pieces, one a second over longer than the watchdog's whole bound, or a
            // piece and then nothing.
            const pieces = stalls ? [html.slice(0, split)] : inPieces(html, pauses);
            const slow = await slowServer("/", pieces, { end: !stalls });
            const context = await limitedContext();
            const page = await context.newPage();
            await page.goto(slow.url, { waitUntil: "commit" });
            if (stalls) {
                await page.waitForFunction(() => document.documentElement.dataset.failed === "true", null, { timeout: kLimit + 3000 });
                assert.match(await statusLine(page).textContent(), /^The game could not start: it stopped loading\. Reload the page\.$/, name);
            } else {
                await page.waitForFunction(() => document.documentElement.dataset.ready === "true", null, { timeout: 20000 });
                assert.equal(await page.evaluate(() => document.documentElement.dataset.failed), undefined, name);
            }
            await context.close();
            await slow.close();
        }
    });

    test("opened as a file: how to serve the folder", async (t) => {
        const page = await open(t, { url: pathToFileURL(path.join(site, "index.html")).href });
        await page.waitForFunction(() => document.documentElement.dataset.failed === "true", null, { timeout: 3000 });
        assert.equal(await statusLine(page).textContent(),
            "The game could not start: it was opened as a file. Serve its folder, e.g. with make web-run, and open the address that prints.");
        assert.equal(await statusLine(page).isVisible(), true);
    });

    test("a fetched program that never answers: the line within the bound", async (t) => {
        const begun = Date.now();
        const page = await open(t, { copies: false, routes: { "kodarashi.wasm": answers.never() } });
        await page.waitForFunction(() => document.documentElement.dataset.failed === "true", null, { timeout: 4 * kLimit + 2000 });
        assert.match(await statusLine(page).textContent(), kFailLine);
        assert.ok(Date.now() - begun < 4 * kLimit + 2000);
    });
});

describe("what the game can do without degrades", () => {
    // The page's own copies are fetched here instead, so that each can fail as a file can.
    test("site list, a tune, the sheet or a face never answering: the game still starts", async (t) => {
        for (const name of ["site.json", "tunes/uyworld.mid", "pictures/sheet.png", "fonts/LiberationSans-Bold.ttf"]) {
            const page = await open(t, { copies: false, routes: { [name]: answers.never() } });
            await ready(page);
            await startGame(page);
            await viewMatchesMap(page);
            const s = await state(page);
            assert.equal(s.log.split("\r\n")[0], "Your Sensei has become ill. You must venute out to find the sacred", name);
            // The world theme that never came answers as a missing file does; the rest play.
            // Without the site's list there is no soundfont either: a silent game.
            if (name === "site.json") assert.equal(s.sound, "none");
            else assert.equal(s.mciLog[0][1], "0", name);
            if (name === "tunes/uyworld.mid") assert.deepEqual(s.mciLog.at(-1), ["play /kodarashi\\uyworld.mid", "2"]);
        }
    });

    test("a picture sheet cut short is refused and the single pictures are drawn", async (t) => {
        const page = await open(t, { copies: false, routes: { "pictures/sheet.png": answers.cut("pictures/sheet.png") } });
        await ready(page);
        await startGame(page);
        await page.keyboard.press("6");
        await viewMatchesMap(page);
        assert.ok(page.requested.includes("/pictures/player_right.gif"), "the single pictures were asked for");
    });

    test("the game pane's text never waits on its face", async (t) => {
        const page = await open(t, { routes: { "fonts/LiberationSans-Bold.ttf": answers.never() } });
        await page.waitForFunction(() => document.documentElement.dataset.ready === "true");
        await startGame(page);
        // The first game frame does not wait for the face either, nor for its time limit.
        const begun = Date.now();
        await page.evaluate(() => globalThis.kodarashi.ready);
        assert.ok(Date.now() - begun < kLimit / 2);
        // A face that is still loading hides its text; none of the game pane's may be in the page's set.
        const loading = await page.evaluate(() =>
            [...document.fonts].filter((face) => face.status !== "loaded" && face.family.includes("Kodarashi Sans")).length);
        assert.equal(loading, 0);
        assert.equal(await page.locator("#Label1").textContent(), "Seconds Left");
    });
});

// --- sound: a tap on everything the page connects to its speakers ---


const heard = (page, seconds = 8) =>
    page.waitForFunction(() => globalThis.kodarashiLevel() > 0.01, null, { timeout: seconds * 1000, polling: 20 });

describe("sound", () => {
    test("a soundfont that failed once is asked for again at the next gesture", async (t) => {
        let asked = 0;
        const page = await open(t, {
            init: audioTap,
            routes: { "sound/TimGM6mb-kodarashi.sf2": (route) => (++asked === 1 ? route.abort() : route.continue()) },
            // The offline copy's worker asks for the soundfont too, at a moment of its own: only the
            // page's asks are counted.
            context: { serviceWorkers: "block" },
        });
        await ready(page);
        // The page asks for it on its own once the game's faces are in; the first key either comes
        // after that ask has failed (and asks again) or joins it (and the next key asks again).
        while (asked < 1) await new Promise((resolve) => setTimeout(resolve, 20));
        await page.keyboard.press("x");
        await page.waitForFunction(() => ["retry", "ready"].includes(globalThis.kodarashi.state().sound));
        assert.equal(await page.textContent("#SoundButton"), "Sound: on");
        if ((await page.evaluate(() => globalThis.kodarashi.state().sound)) === "retry") await page.keyboard.press("x");
        await heard(page);
        assert.equal(asked, 2);
    });

    test("a soundfont that never answers: one more try, then \"Sound: none\" and a silent game", async (t) => {
        const page = await open(t, { routes: { "sound/TimGM6mb-kodarashi.sf2": answers.never() } });
        await ready(page);
        await page.keyboard.press("x");
        await page.waitForFunction(() => globalThis.kodarashi.state().sound === "retry", null, { timeout: 3 * kLimit });
        await page.keyboard.press("x");
        await page.waitForFunction(() => document.getElementById("SoundButton").textContent === "Sound: none", null, { timeout: 3 * kLimit });
        await startGame(page);
        assert.deepEqual((await state(page)).mciLog.at(-1), ["play /kodarashi\\uyworld.mid", "4"]);
    });

    // The sound says "on" only while it can play: a damaged synthesizer ends in "Sound: none", a
    // context the browser holds suspended says so and a click asks again, a rate the browser
    // refuses gives way to its own.
    test("a damaged synthesizer, a context held back, a refused rate: the button says what is", async (t) => {
        const flipped = (name) => (route) => {
            const bytes = Buffer.from(file(name));
            bytes[bytes.length >> 1] ^= 1;
            return route.fulfill({ status: 200, headers: { "Content-Type": contentType(name) }, body: bytes });
        };
        const { synthesizer } = JSON.parse(file("site.json"));
        const damaged = await open(t, { routes: { [synthesizer]: flipped(synthesizer) } });
        await ready(damaged);
        for (let i = 0; i < 2; ++i) {
            await damaged.keyboard.press("x");
            await damaged.waitForFunction(() => ["retry", "none"].includes(globalThis.kodarashi.state().sound), null, { timeout: 3 * kLimit });
        }
        await damaged.waitForFunction(() => document.getElementById("SoundButton").textContent === "Sound: none", null, { timeout: 3 * kLimit });

        const held = await open(t, {
            init: [audioTap, () => {
                const resume = AudioContext.prototype.resume;
                globalThis.letResume = () => {
                    AudioContext.prototype.resume = resume;
                };
                AudioContext.prototype.resume = function () {
                    this.suspend();
                    return new Promise(() => {});
                };
            }],
        });
        await ready(held);
        await held.keyboard.press("x");
        await held.waitForFunction(() => document.getElementById("SoundButton").textContent === "Sound: held back (click)",
            null, { timeout: 2 * kLimit });
        await held.evaluate(() => globalThis.letResume());
        await held.click("#SoundButton");
        await startGame(held);
        await heard(held);
        assert.equal(await held.textContent("#SoundButton"), "Sound: on");

        const refused = await open(t, {
            init: [audioTap, () => {
                const Context = AudioContext;
                globalThis.AudioContext = class extends Context {
                    constructor(options) {
                        if (options?.sampleRate) throw new DOMException("rate refused", "NotSupportedError");
                        super(options);
                    }
                };
            }],
        });
        await ready(refused);
        await startGame(refused);
        await heard(refused);
    });

    test("a soundfont on a slow link that keeps arriving is waited for", async (t) => {
        const slow = await slowServer("/sound/TimGM6mb-kodarashi.sf2", inPieces(file("sound/TimGM6mb-kodarashi.sf2"), 5));
        t.after(() => slow.close());
        const page = await open(t, { url: slow.url, init: audioTap, context: { serviceWorkers: "block" } });
        await ready(page);
        await startGame(page);
        await heard(page, 20);
        assert.equal(await page.evaluate(() => globalThis.kodarashi.state().sound), "ready");
    });

    test("muted: no soundfont nor synthesizer is fetched until the player unmutes", async (t) => {
        const page = await open(t, { init: () => localStorage.setItem("kodarashi.sound", "off") });
        await ready(page);
        await startGame(page);
        await page.keyboard.press("6");
        await page.waitForTimeout(1000);
        // The offline copy is made by now, and keeps no sound either.
        await page.evaluate(() => navigator.serviceWorker.ready);
        assert.deepEqual(page.everyRequest.filter((p) => p.startsWith("/sound/")), []);
        await page.click("#SoundButton");
        await page.waitForFunction(() => globalThis.kodarashi.state().sound === "ready");
        assert.ok(page.requested.includes("/sound/TimGM6mb-kodarashi.sf2"));
        // Unmuted, the offline copy keeps the sound too.
        await page.waitForFunction(async () => {
            for (const name of await caches.keys()) {
                if (await (await caches.open(name)).match("sound/TimGM6mb-kodarashi.sf2")) return true;
            }
            return false;
        });
    });

    test("plain http on a host that is not this machine: the synthesizer on the main thread, heard", async (t) => {
        const insecure = await launchBrowser({ args: ["--host-resolver-rules=MAP kodarashi.test 127.0.0.1"] });
        t.after(() => insecure.close());
        const url = server.url.replace("127.0.0.1", "kodarashi.test");
        const page = await open(t, { url, on: insecure, init: audioTap });
        await ready(page);
        assert.deepEqual(await page.evaluate(() => [isSecureContext, "audioWorklet" in BaseAudioContext.prototype]), [false, false]);
        await startGame(page);
        await heard(page);
        assert.equal((await state(page)).sound, "ready");
        // The browser's own notice for the one node that runs without a worklet is all it says.
        assert.deepEqual(page.problems.filter((p) => !p.startsWith("The ScriptProcessorNode is deprecated.")), []);
    });
});

describe("the page's start", () => {
    test("the first game frame needs nothing but the page and the title's picture, and the page holds each copy whole", async (t) => {
        const page = await open(t);
        await ready(page);
        await startGame(page);
        await page.evaluate(() => globalThis.kodarashi.ready);
        // The game pane's faces, then the sound and the offline copy, come after the first frame.
        const later = /^\/(fonts|sound|icons)\/|^\/(icon\.png|sw\.js|offline\.js)$|^blob:|^http/;
        assert.deepEqual(page.requested.filter((p) => p !== "/" && !later.test(p)), ["/pictures/title.gif"]);
        // Each copy unpacks to the site's file of the same name (the title's face is not gzipped:
        // the browser takes it as it is).
        const copies = [...page0().matchAll(kCopy)];
        assert.deepEqual(copies.map(([, name]) => name).sort(), ["fonts/ComicNeue-Regular.otf", "kodarashi.wasm", "pictures/sheet.png", "site.json",
            ...JSON.parse(file("site.json")).tunes.map((tune) => `tunes/${tune}`)].sort());
        for (const [block, name, base64] of copies) {
            const bytes = Buffer.from(base64, "base64");
            assert.ok((block.includes('data-encoding="gzip"') ? gunzipSync(bytes) : bytes).equals(file(name)), name);
        }
        // The title's face is the page's own copy, not a fetch.
        assert.ok(!page.requested.includes("/fonts/ComicNeue-Regular.otf"));
        const faces = await page.evaluate(() => [...document.fonts].filter((f) => f.family.replace(/"/g, "") === "Kodarashi Comic").map((f) => `${f.weight} ${f.status}`));
        assert.ok(faces.includes("400 loaded") || faces.includes("normal loaded"), faces.join());
    });

    test("a click on the title before the game is ready is kept, with a sign of waiting", async (t) => {
        let release;
        const held = new Promise((resolve) => {
            release = resolve;
        });
        const page = await open(t, {
            limit: 20000,
            // The page fetches its program here, which the test holds back.
            copies: false,
            routes: { "kodarashi.wasm": async (route) => {
                await held;
                await route.continue();
            } },
        });
        await page.locator("#TitlePicture").waitFor();
        await page.click("#TitlePicture", { position: { x: 150, y: 60 } });
        await page.waitForTimeout(500);
        assert.equal(await statusLine(page).textContent(), "Loading the game\u2026");
        assert.equal(await statusLine(page).isVisible(), true);
        release();
        await page.waitForFunction(() => globalThis.kodarashi?.started());
        assert.equal(await statusLine(page).isHidden(), true);
        assert.equal(await page.locator("#FrmMain").isVisible(), true);
        assert.deepEqual((await state(page)).mciLog.at(-1), ["play /kodarashi\\uyworld.mid", "0"]);
        assert.deepEqual(page.problems, []);
    });

    // A player clicks the title as soon as it shows, or a little later: at any moment of the
    // start, a click on where the title is drawn then starts the game.
    test("a click on the title is kept at every moment of the start", async (t) => {
        const lost = [];
        for (const delay of [0, 30, 60, 100, 150, 180, 210, 250, 300, 400, 600, 900]) {
            const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
            t.after(() => context.close());
            const page = await context.newPage();
            await page.goto(server.url, { waitUntil: "commit" });
            await page.waitForTimeout(delay);
            // Where the title is on screen now, as the player sees it (no waiting for it to settle).
            let at = null;
            while (!at) {
                at = await page.evaluate(() => {
                    const picture = document.getElementById("TitlePicture");
                    const r = picture?.getBoundingClientRect();
                    return r && r.width > 0 && picture.complete && getComputedStyle(document.getElementById("FrmSplash")).visibility === "visible"
                        ? { x: r.left + r.width / 2, y: r.top + r.height / 3 } : null;
                });
            }
            await page.mouse.click(at.x, at.y);
            const started = await page.waitForFunction(() => globalThis.kodarashi?.started(), null, { timeout: 5000 }).then(() => true, () => false);
            if (!started) lost.push(delay);
        }
        assert.deepEqual(lost, [], "clicks lost at these delays (ms)");
    });

    // Headless Chromium under the test driver never restores from the back/forward cache, so the
    // leaving and the return are the events the cache gives a page: pagehide, then a persisted pageshow.
    test("Back after leaving mid-game starts afresh, never a stopped countdown", async (t) => {
        const page = await open(t);
        await ready(page);
        await startGame(page);
        await page.keyboard.press("6");
        await page.evaluate(() => {
            window.dispatchEvent(new PageTransitionEvent("pagehide", { persisted: true }));
            window.dispatchEvent(new PageTransitionEvent("pageshow", { persisted: true }));
        });
        await page.waitForFunction(() => globalThis.kodarashi && !globalThis.kodarashi.started(), null, { timeout: 5000 });
        await ready(page);
        await startGame(page);
        await page.waitForFunction(() => document.getElementById("LblTime").textContent === "99", null, { timeout: 3000 });
        assert.deepEqual(page.problems, []);
    });

    test("the policy is strict and the game plays and sounds under it", async (t) => {
        const page = await open(t, { init: audioTap, context: { hasTouch: true } });
        const policy = await page.getAttribute('meta[http-equiv="Content-Security-Policy"]', "content");
        // The page's own inline scripts (report.js, the import map, boot.js, the modules) and style
        // by their hashes; the faces are handed over as bytes, so fonts come from the site alone.
        assert.match(policy, /script-src 'self' 'wasm-unsafe-eval'( 'sha384-[A-Za-z0-9+/=]+'){4};/);
        assert.match(policy, /style-src 'self' 'sha384-[A-Za-z0-9+/=]+';/);
        assert.match(policy, /font-src 'self';/);
        assert.doesNotMatch(policy, /'unsafe-inline'|'unsafe-eval'|data:|\*/);
        await ready(page);
        await page.tap("#TitlePicture");
        await page.waitForFunction(() => globalThis.kodarashi.started());
        await heard(page);
        // The touch pad laid out by the stylesheet: its arrows around, not in one column.
        const up = await page.locator('#TouchPad [data-code="56"]').boundingBox();
        const down = await page.locator('#TouchPad [data-code="50"]').boundingBox();
        assert.ok(down.y > up.y + up.height && Math.abs(down.x - up.x) < 1);
        await page.tap('#TouchPad [data-code="54"]');
        assert.equal((await state(page)).playerX, 6);
        assert.deepEqual(await page.evaluate(() => globalThis.violations), []);
        assert.deepEqual(page.problems, []);
    });
});
