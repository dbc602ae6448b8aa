// The web edition in a real browser: Debian's headless Chromium against the built site, served on
// 127.0.0.1 by the test itself. One browser and one server for every test, each test in a fresh
// browser context; every test ends with no console error, warning or uncaught error on its pages.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { createHash } from "node:crypto";
import { cpSync, existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { fileURLToPath } from "node:url";
import { gzipSync } from "node:zlib";

import { startServer } from "../../tools/static_server.mjs";
import { canvasReader, audioTap, openPage, openSite, closeSite } from "./browser.mjs";

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const site = process.env.KODARASHI_WEB_SITE || path.join(repo, "build-web/site");
const nativeBuild = process.env.KODARASHI_NATIVE_BUILD || path.join(repo, "build");

const kTileFiles = {
    0: "south_shore", 1: "south_west_corner", 2: "south_east_corner", 3: "bridge", 4: "bush", 5: "forest",
    6: "grass", 7: "villager_haji", 8: "villager_dan", 9: "villager_nezumi", A: "villager_shinji",
    B: "villager_cocoa", C: "inner_corner_lower_left", D: "inner_corner_upper_left",
    E: "inner_corner_lower_right", F: "inner_corner_upper_right", G: "west_shore",
    H: "big_mountain_upper_left", I: "big_mountain_upper_right", J: "big_mountain_lower_left",
    K: "big_mountain_lower_right", L: "mountain", M: "east_shore", N: "scroll", O: "sign", P: "skull",
    Q: "north_west_corner", R: "torii", S: "north_east_corner", T: "north_shore", U: "village", V: "sea",
};
const kSpriteFiles = { 1: "player_down", 2: "player_up", 3: "player_left", 4: "player_right" };
const kStory = [
    "Your Sensei has become ill. You must venute out to find the sacred",
    "Kodarashi. Hurry, or else your Sensei may die!",
];
const kMoves = { 8: [-1, 0], 2: [1, 0], 4: [0, -1], 6: [0, 1] };

let server;
let browser;
const sites = [];

before(async () => {
    ({ server, browser } = await openSite(site));
});

after(async () => {
    await closeSite({ server, browser });
    for (const s of sites) await s.server.close();
    for (const s of sites) rmSync(s.dir, { recursive: true, force: true });
});

// A copy of the site lacking some files, its site.json saying so, as a packager would leave it.
async function siteWithout({ tunes = [], soundfont = false, sheet = false }) {
    const dir = mkdtempSync(path.join(os.tmpdir(), "kodarashi-site-"));
    cpSync(site, dir, { recursive: true });
    const manifest = JSON.parse(readFileSync(path.join(dir, "site.json"), "utf8"));
    for (const tune of tunes) rmSync(path.join(dir, "tunes", tune));
    manifest.tunes = manifest.tunes.filter((t) => !tunes.includes(t));
    if (soundfont) {
        rmSync(path.join(dir, manifest.soundfont));
        delete manifest.soundfont;
    }
    if (sheet) {
        rmSync(path.join(dir, manifest.pictureSheet.file));
        delete manifest.pictureSheet;
    }
    writeFileSync(path.join(dir, "site.json"), JSON.stringify(manifest));
    // Nor does its page hold a copy of what it lacks, and its copy of the list is the new one.
    const index = path.join(dir, "index.html");
    const html = readFileSync(index, "utf8").replace(/<script type="application\/octet-stream" data-file="([^"]+)"[^>]*>[^<]*<\/script>\n/g,
        (block, file) => {
            if (!existsSync(path.join(dir, file))) return "";
            if (file !== "site.json") return block;
            const packed = gzipSync(readFileSync(path.join(dir, file))).toString("base64");
            return `<script type="application/octet-stream" data-file="${file}" data-encoding="gzip">${packed}</script>\n`;
        });
    writeFileSync(index, html);
    redigest(dir, ["site.json"]);
    const copy = { dir, server: await startServer(dir) };
    sites.push(copy);
    return copy.server.url;
}

// After files of a site copy changed: their digests in its index.html, and the policy's hash of
// the import map that lists them, as the build would have written them.
function redigest(dir, files) {
    const index = path.join(dir, "index.html");
    const hash = (algorithm, data) => createHash(algorithm).update(data).digest("base64");
    let html = readFileSync(index, "utf8");
    for (const file of files) {
        const digest = `sha384-${hash("sha384", readFileSync(path.join(dir, file)))}`;
        html = html.replace(new RegExp(`("\\./${file}": )"[^"]*"`), `$1"${digest}"`);
    }
    const map = html.match(/<script type="importmap">([^]*?)<\/script>/)[1];
    html = html.replace(/'sha384-[^']*'/, `'sha384-${hash("sha384", map)}'`);
    writeFileSync(index, html);
}

// A fresh context and page; the test's problems list must stay empty.
async function open(t, { url = server.url, context: contextOptions = {}, beforeLoad } = {}) {
    const context = await browser.newContext({ viewport: { width: 800, height: 600 }, ...contextOptions });
    t.after(() => context.close());
    // The tests read canvases through a copy, so the page's own canvas is read back once a copy.
    await context.addInitScript(canvasReader);
    const page = await openPage(context, url, { beforeLoad });
    t.after(() => assert.deepEqual(page.problems, [], "the page's console stays clean"));
    return page;
}

const state = (page) => page.evaluate(() => globalThis.kodarashi.state());
const text = (page, id) => page.locator(`#${id}`).textContent();
const logLines = async (page) => (await state(page)).log.split("\r\n").slice(0, -1);

async function startGame(page) {
    await page.click("#TitlePicture", { position: { x: 150, y: 60 } });
    await page.waitForFunction(() => globalThis.kodarashi.started());
}

// Box of an element relative to its pane, in game pixels, to a twentieth: between whole device
// pixels a box's edges fall on the layout's 1/64 CSS pixel grid.
async function box(page, selector) {
    return page.evaluate((sel) => {
        const element = document.querySelector(sel);
        const pane = element.closest(".pane");
        const px = parseFloat(getComputedStyle(document.documentElement).getPropertyValue("--px"));
        const r = element.getBoundingClientRect();
        const p = pane.getBoundingClientRect();
        const round = (v) => Math.round(v * 20) / 20;
        return [round((r.left - p.left) / px), round((r.top - p.top) / px), round(r.width / px), round(r.height / px)];
    }, selector);
}

// The shortest walk over passable cells from the player's cell to (row, column), as keys.
function walk(map, from, to) {
    const passable = (r, c) => "63UN".includes(map[r]?.[c - 1] ?? "");
    const key = (r, c) => `${r},${c}`;
    const previous = new Map([[key(...from), null]]);
    const queue = [from];
    while (queue.length) {
        const [r, c] = queue.shift();
        if (r === to[0] && c === to[1]) break;
        for (const [k, [dr, dc]] of Object.entries(kMoves)) {
            const next = [r + dr, c + dc];
            if (!passable(...next) || previous.has(key(...next))) continue;
            previous.set(key(...next), [[r, c], k]);
            queue.push(next);
        }
    }
    assert.ok(previous.has(key(...to)), `no walk to ${to}`);
    const keys = [];
    for (let at = to; previous.get(key(...at)); at = previous.get(key(...at))[0]) keys.unshift(previous.get(key(...at))[1]);
    return keys;
}

async function walkTo(page, row, column) {
    const s = await state(page);
    for (const k of walk(s.map, [s.playerY + 1, s.playerX + 1], [row, column])) await page.keyboard.press(k);
    const now = await state(page);
    assert.deepEqual([now.playerY + 1, now.playerX + 1], [row, column]);
}

function scrollCell(map) {
    for (let r = 0; r < 36; ++r) {
        const c = map[r].indexOf("N");
        if (c >= 0) return [r, c + 1];
    }
    throw new Error("no scroll on the map");
}

// The view as the rules paint it from the map, composed by the test from the site's
// pictures; compared with the page's canvas pixel for pixel.
async function viewMatchesMap(page) {
    const s = await state(page);
    const mismatch = await page.evaluate(async ({ s, tiles, sprites }) => {
        const load = (file) => new Promise((resolve, reject) => {
            const image = new Image();
            image.onload = () => resolve(image);
            image.onerror = reject;
            image.src = `pictures/${file}.gif`;
        });
        const canvas = document.createElement("canvas");
        canvas.width = canvas.height = 224;
        const c = canvas.getContext("2d");
        c.imageSmoothingEnabled = false;
        for (let dy = -3; dy <= 3; ++dy) {
            for (let dx = -3; dx <= 3; ++dx) {
                if (dx === 0 && dy === 0) continue;
                const code = s.map[s.playerY + dy + 1][s.playerX + dx];
                c.drawImage(await load(tiles[code]), (dx + 3) * 32, (dy + 3) * 32);
            }
        }
        c.drawImage(await load(sprites[s.facing]), 96, 96);
        const expected = c.getImageData(0, 0, 224, 224).data;
        const actual = globalThis.readCanvas(document.getElementById("View"));
        for (let i = 0; i < expected.length; ++i) if (expected[i] !== actual[i]) return i / 4;
        return -1;
    }, { s, tiles: kTileFiles, sprites: kSpriteFiles });
    assert.equal(mismatch, -1, `the view's pixel ${mismatch} differs from the map's pictures`);
}

describe("the title pane", () => {
    test("shows first, at the title window's boxes, and keys there do nothing", async (t) => {
        const page = await open(t);
        assert.equal(await page.title(), "Kodarashi");
        assert.equal(await page.locator("#FrmMain").isHidden(), true);
        assert.deepEqual(await box(page, "#FrmSplash"), [0, 0, 297, 260]);
        assert.deepEqual(await box(page, "#TitlePicture"), [0, 0, 300, 200]);
        assert.deepEqual(await box(page, "#SplashLabel1"), [8, 200, 153, 57]);
        assert.deepEqual(await page.evaluate(() => {
            const image = document.getElementById("TitlePicture");
            return [image.naturalWidth, image.naturalHeight];
        }), [300, 200]);
        assert.equal(await text(page, "SplashLabel1"), "Click to begin your quest for the sacred scroll.");
        for (const k of ["8", "Enter", "t"]) await page.keyboard.press(k);
        await page.click("#SplashLabel1");
        const s = await state(page);
        assert.equal(await page.evaluate(() => globalThis.kodarashi.started()), false);
        assert.deepEqual(s.mciLog, [["play kungfu.mid", "0"]]);
        assert.equal(s.currentTune, "kungfu.mid");
    });

    test("a click on the picture opens the game in the desktop's order", async (t) => {
        const page = await open(t);
        await startGame(page);
        assert.equal(await page.locator("#FrmSplash").count(), 0);
        const s = await state(page);
        assert.deepEqual(s.mciLog, [
            ["play kungfu.mid", "0"],
            ["stop kungfu.mid", "0"],
            ["play /kodarashi\\uyworld.mid", "0"],
        ]);
        assert.equal(s.currentTune, "uyworld.mid");
        assert.deepEqual(await logLines(page), kStory);
        assert.equal(await text(page, "LblTime"), "100");
        assert.equal(await text(page, "LblEquip"), "Equipment: Nothing");
        assert.deepEqual([s.playerX, s.playerY, s.facing], [5, 5, 1]);
        assert.equal(s.map.join("").split("N").length - 1, 1);
        await viewMatchesMap(page);
    });

    test("without the picture sheet the view comes from the single pictures", async (t) => {
        const page = await open(t, { url: await siteWithout({ sheet: true }) });
        await startGame(page);
        await page.keyboard.press("6");
        await viewMatchesMap(page);
    });

    test("a click on the white ground opens the game too", async (t) => {
        const page = await open(t);
        await page.click("#FrmSplash", { position: { x: 250, y: 240 } });
        await page.waitForFunction(() => globalThis.kodarashi.started());
    });
});

describe("the game pane", () => {
    // In a window that one device pixel per game pixel fills, the page is the desktop's window.
    test("sits at the game window's boxes with its fonts and colours", async (t) => {
        const page = await open(t, { context: { viewport: { width: 560, height: 480 } } });
        await startGame(page);
        const boxes = {
            "#FrmMain": [0, 0, 504, 399],
            "#View": [0, 0, 224, 224],
            "#LblEquip": [376, 88, 121, 81],
            "#Label1": [368, 216, 65, 33],
            "#LblTime": [440, 208, 57, 41],
            "#TxtText": [8, 256, 489, 129],
            "#Label2": [152, 384, 225, 17],
            "#ImgTitleThing": [400, -120, 300, 200],
        };
        for (const [selector, expected] of Object.entries(boxes)) assert.deepEqual(await box(page, selector), expected, selector);
        const styles = await page.evaluate(() => Object.fromEntries(
            ["LblEquip", "Label1", "LblTime", "TxtText", "Label2"].map((id) => {
                const s = getComputedStyle(document.getElementById(id));
                return [id, [s.fontFamily, s.fontWeight, s.fontSize, s.color, s.backgroundColor]];
            })));
        assert.deepEqual(styles, {
            LblEquip: ['"Kodarashi Comic", sans-serif', "400", "23px", "rgb(0, 0, 0)", "rgb(255, 255, 255)"],
            Label1: ['"Kodarashi Sans", sans-serif', "700", "13px", "rgb(0, 0, 255)", "rgb(255, 255, 255)"],
            LblTime: ['"Kodarashi Comic", sans-serif', "700", "24px", "rgb(0, 0, 255)", "rgb(255, 255, 255)"],
            TxtText: ['"Kodarashi Comic", sans-serif', "700", "13px", "rgb(0, 0, 255)", "rgb(0, 0, 0)"],
            Label2: ['"Kodarashi Sans Narrow", sans-serif', "400", "11px", "rgb(0, 0, 0)", "rgb(255, 255, 255)"],
        });
        assert.equal(await page.evaluate(() => document.fonts.check('700 13px "Kodarashi Comic"')), true);
        // The log has its scroll bar, always shown, as the desktop's has.
        assert.ok(await page.evaluate(() => {
            const log = document.getElementById("TxtText");
            return getComputedStyle(log).overflowY === "scroll" && log.offsetWidth - log.clientWidth > 8;
        }));
        // The key help fits its one line in the narrow face.
        assert.equal(await page.evaluate(() => {
            const label = document.getElementById("Label2");
            const range = document.createRange();
            range.selectNodeContents(label);
            return range.getClientRects().length;
        }), 1);
    });

    test("movement keys move and repaint, blocked ones change nothing, chords are ignored", async (t) => {
        const page = await open(t);
        await startGame(page);
        const at = async () => {
            const s = await state(page);
            return [s.playerY + 1, s.playerX + 1, s.facing];
        };
        await page.keyboard.press("8");  // forest to the north
        await page.keyboard.press("4");  // forest to the west
        assert.deepEqual(await at(), [6, 6, 1]);
        await page.keyboard.press("6");
        assert.deepEqual(await at(), [6, 7, 4]);
        await viewMatchesMap(page);
        // Chords towards an open cell (the grass to the south), sent to the page itself: the
        // browser keeps Ctrl and Alt with a digit for its tabs, and would never pass them on.
        for (const chord of [{ ctrlKey: true }, { altKey: true }, { metaKey: true }]) {
            await page.evaluate((chord) => window.dispatchEvent(new KeyboardEvent("keydown", { key: "2", code: "Digit2", ...chord })), chord);
        }
        assert.deepEqual(await at(), [6, 7, 4]);
        // The number pad with Num Lock on types the digit, as the digit row does.
        await page.evaluate(() => window.dispatchEvent(new KeyboardEvent("keydown", { key: "2", code: "Numpad2", location: 3 })));
        assert.deepEqual(await at(), [7, 7, 1]);
        await page.keyboard.press("8");
        await page.keyboard.press("8");  // onto the village
        assert.deepEqual(await at(), [5, 7, 2]);
        await viewMatchesMap(page);
        assert.deepEqual((await logLines(page)).slice(2), [
            "Sensei: Have you found the scroll yet?",
            "You: Not yet, this is a difficult task.",
        ]);
    });

    // The page once ignored the arrows and the pad with Num Lock off, and dropped "€", where the
    // desktop walks with them and types "?" (still a key, so the village lines follow).
    test("arrows, the pad with Num Lock off and a character beyond 8 bits act as on the desktop", async (t) => {
        const page = await open(t);
        await startGame(page);
        const at = async () => {
            const s = await state(page);
            return [s.playerY + 1, s.playerX + 1, s.facing];
        };
        // With Num Lock off a pad key comes as the key printed beside its digit.
        const pad = (key, digit) => page.evaluate(([key, code]) => window.dispatchEvent(
            new KeyboardEvent("keydown", { key, code, location: KeyboardEvent.DOM_KEY_LOCATION_NUMPAD })), [key, `Numpad${digit}`]);
        await page.keyboard.press("ArrowLeft");  // forest to the west
        assert.deepEqual(await at(), [6, 6, 1]);
        await page.keyboard.press("ArrowDown");
        assert.deepEqual(await at(), [7, 6, 1]);
        await pad("ArrowRight", 6);
        assert.deepEqual(await at(), [7, 7, 4]);
        await page.keyboard.press("ArrowUp");
        await pad("ArrowUp", 8);  // onto the village
        assert.deepEqual(await at(), [5, 7, 2]);
        await viewMatchesMap(page);
        const village = ["Sensei: Have you found the scroll yet?", "You: Not yet, this is a difficult task."];
        assert.deepEqual(await logLines(page), [...kStory, ...village]);
        await page.evaluate(() => window.dispatchEvent(new KeyboardEvent("keydown", { key: "\u20ac" })));
        await pad("Clear", 5);
        await page.keyboard.press("Shift");  // types nothing: no key of the game's
        assert.deepEqual(await logLines(page), [...kStory, ...village, ...village, ...village]);
        assert.deepEqual(await at(), [5, 7, 2]);
    });

    test("T talks to the one standing north, Enter starts anew with the log at its top", async (t) => {
        const page = await open(t);
        await startGame(page);
        await page.keyboard.press("t");
        assert.deepEqual((await logLines(page)).slice(2), ["Nobody is there to speak! to"]);
        await walkTo(page, 23, 6);  // below Haji
        await page.keyboard.press("T");
        const lines = (await logLines(page)).slice(3);
        assert.equal(lines[0], "You: Konnichiwa! Do you know where I can find the Sacred Scroll?");
        assert.match(lines[1], /^Haji: \S/);
        // Enough talk to fill the log: its end stays in view.
        for (let i = 0; i < 8; ++i) await page.keyboard.press("t");
        const scrolled = () => page.evaluate(() => {
            const log = document.getElementById("TxtText");
            return [log.scrollTop, log.scrollHeight - log.clientHeight];
        });
        const [top, bottom] = await scrolled();
        assert.ok(bottom > 0 && top >= bottom - 1, `the log shows its end (${top} of ${bottom})`);
        assert.equal(await page.locator("#TxtText").textContent(), (await state(page)).log.replaceAll("\r", ""));
        await page.keyboard.press("Enter");
        const s = await state(page);
        assert.deepEqual(await logLines(page), kStory);
        assert.equal((await scrolled())[0], 0);
        assert.deepEqual([s.playerX, s.playerY, s.facing, s.hasScroll], [5, 5, 1, 0]);
        assert.equal(await text(page, "LblTime"), "100");
        await viewMatchesMap(page);
    });

    test("the countdown runs to 0 and to -1 with the defeat, under a faked clock", async (t) => {
        const page = await open(t, { beforeLoad: (p) => p.clock.install() });
        await startGame(page);
        await page.clock.runFor(1000);
        assert.equal(await text(page, "LblTime"), "99");
        await page.clock.runFor(99_000);
        assert.equal(await text(page, "LblTime"), "0");
        assert.deepEqual(await logLines(page), kStory);
        await page.clock.runFor(1000);
        assert.equal(await text(page, "LblTime"), "-1");
        assert.deepEqual((await logLines(page)).slice(2), [
            "You: Oh no! I am too late! I have failed.",
            "You: My only hope is through Seppuku!",
        ]);
        const s = await state(page);
        assert.deepEqual(s.mciLog.slice(3), [["Stop /kodarashi\\uyworld.mid", "0"], ["play /kodarashi\\haruumi1.mid", "0"]]);
        assert.equal(s.currentTune, "haruumi1.mid");
        await page.clock.runFor(5000);
        assert.equal(await text(page, "LblTime"), "-1");
        await page.keyboard.press("Enter");
        assert.equal(await text(page, "LblTime"), "100");
        await page.clock.runFor(1000);
        assert.equal(await text(page, "LblTime"), "99");
        assert.equal((await state(page)).mciLog.length, 5);
    });

    test("bringing the scroll to the village wins and stops the countdown", async (t) => {
        const page = await open(t, { beforeLoad: (p) => p.clock.install() });
        await startGame(page);
        await page.clock.runFor(3000);
        const s = await state(page);
        await walkTo(page, ...scrollCell(s.map));
        assert.equal(await text(page, "LblEquip"), "Equipment: Scroll");
        await walkTo(page, 5, 7);
        const lines = await logLines(page);
        assert.deepEqual(lines.slice(-2), [
            "You: Master I have found the Sacred Scroll!",
            "Sensei: Good work! You are truly a worthy Samurai!",
        ]);
        const won = await state(page);
        assert.deepEqual(won.mciLog.slice(-2), [["Stop /kodarashi\\uyworld.mid", "0"], ["play /kodarashi\\lnbintro.mid", "0"]]);
        assert.equal(won.currentTune, "lnbintro.mid");
        await page.clock.runFor(10_000);
        assert.equal(await text(page, "LblTime"), "97");
    });
});

// --- sound: a tap on everything the page connects to its speakers ---

function tapAudio(page) {
    return page.addInitScript(audioTap);
}

const kHeard = 0.01;

async function heard(page, seconds = 8) {
    await page.waitForFunction((level) => globalThis.kodarashiLevel() > level, kHeard, { timeout: seconds * 1000, polling: 20 });
}

// Presses the key and measures how long until the speakers fall silent, in page milliseconds.
async function silenceAfter(page, key) {
    await page.evaluate(() => {
        globalThis.kodarashiPressed = null;
        window.addEventListener("keydown", () => {
            globalThis.kodarashiPressed = performance.now();
        }, { once: true, capture: true });
    });
    await page.keyboard.press(key);
    return page.evaluate(() => new Promise((resolve, reject) => {
        const poll = () => {
            if (globalThis.kodarashiLevel() < 1e-4) resolve(performance.now() - globalThis.kodarashiPressed);
            else if (performance.now() - globalThis.kodarashiPressed > 3000) reject(new Error("still sounding"));
            else setTimeout(poll, 2);
        };
        poll();
    }));
}

describe("sound", () => {
    test("the title tune at the first key, the world theme after the click, the victory tune", async (t) => {
        const page = await open(t, { beforeLoad: tapAudio });
        await page.waitForTimeout(300);
        assert.ok((await page.evaluate(() => globalThis.kodarashiLevel())) < 1e-4, "nothing sounds before a gesture");
        await page.keyboard.press("x");
        await heard(page);
        const ready = await state(page);
        assert.equal(ready.sound, "ready");
        // The synthesizer was given what the desktop's takes, from the same header.
        const desktop = JSON.parse(readFileSync(path.join(nativeBuild, "web/synth_settings.json"), "utf8"));
        assert.deepEqual(ready.synth, {
            sampleRate: desktop.sampleRate,
            initialGain: desktop.gain,
            polyphony: desktop.polyphony,
            reverbActive: desktop.reverbActive,
            reverbRoomSize: desktop.reverbRoomSize,
            reverbDamp: desktop.reverbDamp,
            reverbLevel: desktop.reverbLevel,
            chorusActive: desktop.chorusActive,
            interpolation: desktop.interpolation,
        });
        await startGame(page);
        await heard(page);
        await walkTo(page, ...scrollCell((await state(page)).map));
        const now = await state(page);
        const keys = walk(now.map, [now.playerY + 1, now.playerX + 1], [5, 7]);
        for (const k of keys.slice(0, -1)) await page.keyboard.press(k);
        await page.keyboard.press(keys.at(-1));
        assert.equal((await state(page)).currentTune, "lnbintro.mid");
        await heard(page);
    });

    test("stop silences at once: a victory with the victory tune missing, its code 2", async (t) => {
        const url = await siteWithout({ tunes: ["lnbintro.mid"] });
        const page = await open(t, { url, beforeLoad: tapAudio });
        await startGame(page);
        await heard(page);
        const s = await state(page);
        await walkTo(page, ...scrollCell(s.map));
        await heard(page);
        const now = await state(page);
        const keys = walk(now.map, [now.playerY + 1, now.playerX + 1], [5, 7]);
        for (const k of keys.slice(0, -1)) await page.keyboard.press(k);
        await page.evaluate(() => {
            globalThis.kodarashiRamps = [];
        });
        const ms = await silenceAfter(page, keys.at(-1));
        assert.ok(ms <= 100, `silent ${ms.toFixed(1)} ms after the stop`);
        // Faded out, not cut off at a sample, over the desktop's fade.
        const desktop = JSON.parse(readFileSync(path.join(nativeBuild, "web/synth_settings.json"), "utf8"));
        const ramps = await page.evaluate(() => globalThis.kodarashiRamps);
        assert.equal(ramps.length, 1);
        assert.equal(ramps[0].value, 0);
        assert.ok(Math.abs(ramps[0].seconds - desktop.stopFadeMs / 1000) < 0.005, `a ramp of ${ramps[0].seconds} s`);
        const won = await state(page);
        assert.deepEqual(won.mciLog.slice(-2), [["Stop /kodarashi\\uyworld.mid", "0"], ["play /kodarashi\\lnbintro.mid", "2"]]);
        await page.waitForTimeout(500);
        assert.ok((await page.evaluate(() => globalThis.kodarashiLevel())) < 1e-4);
    });

    // The game lost and then won within the lament's length: the victory's stop names the world
    // theme, so the lament once sounded on under the fanfare, in another key. The play fades it.
    test("one tune at a time: a victory during the lament fades the lament over the stop's fade", async (t) => {
        const page = await open(t, {
            beforeLoad: async (p) => {
                await tapAudio(p);
                await p.clock.install();
            },
        });
        await startGame(page);
        await heard(page);
        // With the scroll, one step from the village; the countdown then runs out there.
        await walkTo(page, ...scrollCell((await state(page)).map));
        const now = await state(page);
        const keys = walk(now.map, [now.playerY + 1, now.playerX + 1], [5, 7]);
        for (const k of keys.slice(0, -1)) await page.keyboard.press(k);
        await page.clock.runFor(101_000);
        const lost = await state(page);
        assert.deepEqual(lost.mciLog.slice(-2), [["Stop /kodarashi\\uyworld.mid", "0"], ["play /kodarashi\\haruumi1.mid", "0"]]);
        await page.waitForTimeout(300);
        await heard(page);
        assert.deepEqual((await state(page)).sounding, ["/kodarashi/haruumi1.mid"]);

        await page.evaluate(() => {
            globalThis.kodarashiRamps = [];
        });
        await page.keyboard.press(keys.at(-1));
        const won = await state(page);
        assert.deepEqual(won.mciLog.slice(-2), [["Stop /kodarashi\\uyworld.mid", "0"], ["play /kodarashi\\lnbintro.mid", "0"]]);
        assert.deepEqual(won.sounding, ["/kodarashi/lnbintro.mid"], "one tune sounds after the play");
        // The lament faded out as a stop fades, over the desktop's fade, not cut at a sample.
        const desktop = JSON.parse(readFileSync(path.join(nativeBuild, "web/synth_settings.json"), "utf8"));
        const ramps = await page.evaluate(() => globalThis.kodarashiRamps);
        assert.equal(ramps.length, 1);
        assert.equal(ramps[0].value, 0);
        assert.ok(Math.abs(ramps[0].seconds - desktop.stopFadeMs / 1000) < 0.005, `a ramp of ${ramps[0].seconds} s`);
        await heard(page);
    });

    test("no soundfont: every play answers 4 and the game runs silent", async (t) => {
        const url = await siteWithout({ soundfont: true });
        const page = await open(t, { url, beforeLoad: tapAudio });
        await page.keyboard.press("x");
        await startGame(page);
        await page.keyboard.press("6");
        const s = await state(page);
        assert.deepEqual(s.mciLog, [
            ["play kungfu.mid", "4"],
            ["stop kungfu.mid", "0"],
            ["play /kodarashi\\uyworld.mid", "4"],
        ]);
        assert.equal(await page.locator("#SoundButton").isDisabled(), true);
        await page.waitForTimeout(500);
        assert.ok((await page.evaluate(() => globalThis.kodarashiLevel())) < 1e-4);
    });

    test("the sound button mutes, outside the game area, and is remembered", async (t) => {
        const context = await browser.newContext({ viewport: { width: 800, height: 600 } });
        t.after(() => context.close());
        const first = await openPage(context, server.url, { beforeLoad: tapAudio });
        await startGame(first);
        await heard(first);
        const button = await first.locator("#SoundButton").boundingBox();
        const pane = await first.locator("#FrmMain").boundingBox();
        assert.ok(button.y >= pane.y + pane.height || button.x >= pane.x + pane.width, "outside the game area");
        await first.evaluate(() => {
            globalThis.kodarashiRamps = [];
        });
        await first.click("#SoundButton");
        assert.equal(await first.getAttribute("#SoundButton", "aria-pressed"), "false");
        // Faded to nothing over the stop's fade, not stepped at one sample (a click).
        const desktop = JSON.parse(readFileSync(path.join(nativeBuild, "web/synth_settings.json"), "utf8"));
        const ramps = await first.evaluate(() => globalThis.kodarashiRamps);
        assert.equal(ramps.length, 1);
        assert.equal(ramps[0].value, 0);
        assert.ok(Math.abs(ramps[0].seconds - desktop.stopFadeMs / 1000) < 0.005, `a ramp of ${ramps[0].seconds} s`);
        await first.waitForFunction(() => globalThis.kodarashiLevel() < 1e-4, null, { timeout: 1000, polling: 10 });
        // The button gave the keyboard back: Enter is the game's.
        await first.keyboard.press("Enter");
        assert.deepEqual((await state(first)).log.split("\r\n").slice(0, -1), kStory);
        assert.deepEqual(first.problems, []);
        await first.close();

        const second = await openPage(context, server.url, { beforeLoad: tapAudio });
        assert.equal(await second.getAttribute("#SoundButton", "aria-pressed"), "false");
        assert.equal(await second.textContent("#SoundButton"), "Sound: off");
        await startGame(second);
        await second.waitForTimeout(700);
        assert.ok((await second.evaluate(() => globalThis.kodarashiLevel())) < 1e-4, "muted on the second visit");
        await second.click("#SoundButton");
        await heard(second);
        assert.deepEqual(second.problems, []);
    });
});

describe("the core's window table", () => {
    // The page and the desktop draw from one table; the build writes the page's copy.
    test("both panes' boxes, the touch buttons and the picture sheet are layout.js's", async (t) => {
        // As a data URL: node then reads it as the ES module it is, without a warning about the
        // package's type.
        const source = readFileSync(path.join(nativeBuild, "web/layout.js")).toString("base64");
        const { layout } = await import(`data:text/javascript;base64,${source}`);
        const page = await open(t, { context: { viewport: { width: 560, height: 480 } } });
        const expect = async (pane) => {
            const { width, height } = layout.panes[pane];
            assert.deepEqual(await box(page, `#${pane}`), [0, 0, width, height], pane);
            for (const [name, b] of Object.entries(layout.boxes[pane])) {
                assert.deepEqual(await box(page, `#${name}`), [b.x, b.y, b.width, b.height], name);
            }
        };
        await expect("FrmSplash");
        await startGame(page);
        assert.equal(await page.evaluate(() => document.documentElement.dataset.scale), "1");
        await expect("FrmMain");
        assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll("#TouchPad button")].map((b) => [b.textContent, Number(b.dataset.code)])),
            layout.touchButtons.map((b) => [b.label, b.code]));
        const manifest = JSON.parse(readFileSync(path.join(site, "site.json"), "utf8"));
        assert.deepEqual([manifest.pictureSheet.size, manifest.pictureSheet.columns], [layout.sheet.size, layout.sheet.columns]);
    });
});

describe("touch, scaling and the desktop's pixels", () => {
    test("touch buttons send the keys' characters without scrolling or zooming", async (t) => {
        const page = await open(t, { context: { viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true, deviceScaleFactor: 3 } });
        assert.equal(await page.locator("#TouchPad").isHidden(), true);
        await page.tap("#TitlePicture");
        await page.waitForFunction(() => globalThis.kodarashi.started());
        assert.equal(await page.locator('#TouchPad [data-code="84"]').isVisible(), true);
        const at = async () => {
            const s = await state(page);
            return [s.playerY + 1, s.playerX + 1];
        };
        await page.tap('#TouchPad [data-code="54"]');
        await page.tap('#TouchPad [data-code="50"]');
        await page.tap('#TouchPad [data-code="56"]');
        assert.deepEqual(await at(), [6, 7]);
        await page.tap('#TouchPad [data-code="52"]');  // the start cell to the west is forest
        assert.deepEqual(await at(), [6, 7]);
        await page.tap('#TouchPad [data-code="84"]');
        assert.equal((await logLines(page)).at(-1), "Nobody is there to speak! to");
        await page.tap('#TouchPad [data-code="13"]');
        assert.deepEqual(await logLines(page), kStory);
        assert.deepEqual(await page.evaluate(() => [window.scrollX, window.scrollY, window.visualViewport.scale]), [0, 0, 1]);
        // The game and its buttons fit the phone's screen.
        for (const pad of await page.locator("#TouchPad button").all()) {
            const box = await pad.boundingBox();
            assert.ok(box.y + box.height <= 844 && box.x + box.width <= 390);
        }
    });

    test("crisp at device pixel ratio 2: whole device pixels per picture pixel", async (t) => {
        const page = await open(t, { context: { viewport: { width: 1100, height: 900 }, deviceScaleFactor: 2 } });
        // Each picture pixel must be a factor x factor square of device pixels of that pixel's colour.
        const compare = async (selector, w, h) => {
            const factor = Number(await page.evaluate(() => document.documentElement.dataset.scale));
            // The whole viewport: an element's own screenshot rounds its box out to whole CSS pixels.
            const shot = await page.screenshot({ scale: "device" });
            const bad = await page.evaluate(async ({ png, w, h, factor, selector }) => {
                const shot = await globalThis.readPng(png);
                const element = document.querySelector(selector);
                const r = element.getBoundingClientRect();
                const left = r.left * devicePixelRatio, top = r.top * devicePixelRatio;
                if (left !== Math.round(left) || top !== Math.round(top)) return `placed at device pixel ${left},${top}`;
                const source = { width: element.naturalWidth || element.width, data: globalThis.readCanvas(element) };
                for (let y = 0; y < h * factor; ++y) {
                    for (let x = 0; x < w * factor; ++x) {
                        const s = (Math.floor(y / factor) * source.width + Math.floor(x / factor)) * 4;
                        const d = ((top + y) * shot.width + left + x) * 4;
                        for (let k = 0; k < 3; ++k) {
                            if (Math.abs(shot.data[d + k] - source.data[s + k]) > 2) return `device pixel ${x},${y} differs`;
                        }
                    }
                }
                return null;
            }, { png: shot.toString("base64"), w, h, factor, selector });
            assert.equal(bad, null, selector);
            return factor;
        };
        // The title pane shows the picture's leftmost 297 columns, at the game pane's scale: four
        // device pixels per game pixel make the game pane 2016 of the window's 2200 device pixels wide.
        const titleFactor = await compare("#TitlePicture", 297, 200);
        await startGame(page);
        const factor = await compare("#View", 224, 224);
        assert.deepEqual([titleFactor, factor], [4, 4]);
    });

    test("the page's view has the desktop window's pixels for the same game state", async (t) => {
        const tool = path.join(nativeBuild, "tools/desktop_view");
        assert.ok(existsSync(tool), `no ${tool}: build it with \`cmake --build build --target desktop_view\``);
        const page = await open(t);
        await startGame(page);
        for (const k of ["6", "2", "2", "6", "6", "2"]) await page.keyboard.press(k);
        const s = await state(page);
        const dir = mkdtempSync(path.join(os.tmpdir(), "kodarashi-view-"));
        t.after(() => rmSync(dir, { recursive: true, force: true }));
        const out = path.join(dir, "view.rgba");
        execFileSync(tool, [out], {
            input: `${s.map.join("\n")}\n${s.playerX} ${s.playerY} ${s.facing}\n`,
            env: { ...process.env, QT_QPA_PLATFORM: "offscreen" },
            stdio: ["pipe", "ignore", "ignore"],
        });
        const desktop = readFileSync(out);
        const web = Buffer.from(await page.evaluate(() => Array.from(globalThis.readCanvas(document.getElementById("View")))));
        assert.equal(desktop.length, 224 * 224 * 4);
        let differing = 0;
        for (let i = 0; i < desktop.length; ++i) if (desktop[i] !== web[i]) ++differing;
        assert.equal(differing, 0, `${differing} bytes of the view differ from the desktop's`);
    });
});
