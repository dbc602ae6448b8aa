// The page's faces as the site serves them, cut to the characters the page shows, draw those
// characters exactly as the whole faces do, hold no other, and go by names of their own.
import assert from "node:assert/strict";
import { existsSync, readFileSync } from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";
import { fileURLToPath } from "node:url";

import { launchBrowser } from "./browser.mjs";

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const site = process.env.KODARASHI_WEB_SITE || path.join(repo, "build-web/site");
// Each served face, the face it was cut from, the family and style it now names, and the most of
// the whole face's bytes it may keep (the comic faces hold little beyond Latin).
const kFaces = [
    ["fonts/LiberationSans-Bold.ttf", "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf", "Kodarashi Sans", "Bold", 0.5],
    ["fonts/ComicNeue-Regular.otf", "/usr/share/fonts/opentype/comic-neue/ComicNeue-Regular.otf", "Kodarashi Comic", "Regular", 0.8],
    ["fonts/ComicNeue-Bold.otf", "/usr/share/fonts/opentype/comic-neue/ComicNeue-Bold.otf", "Kodarashi Comic", "Bold", 0.8],
];
let ascii = "";
for (let c = 0x20; c < 0x7f; ++c) ascii += String.fromCharCode(c);
// Composite glyphs (built from parts), ligature pairs, kerned pairs and a character the cut
// leaves out.
const kDropped = "\u0416";
const kTexts = ["Seconds Left", "Equipment: Nothing", ascii, "\u00e9\u00c5\u00fc\u00f1 fi fl \u2026", "AVA To Wa LT y.", kDropped];

let browser;
before(async () => {
    assert.ok(existsSync(path.join(site, "index.html")), `no site at ${site}: build it with \`make web\``);
    browser = await launchBrowser();
});
after(() => browser?.close());

// Each text drawn in the face, as the canvas's pixels.
async function drawn(page, bytes) {
    return page.evaluate(async ({ base64, texts }) => {
        const data = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
        const face = new FontFace(`f${Math.random().toString(36).slice(2)}`, data);
        await face.load();
        document.fonts.add(face);
        return texts.map((text) => {
            const canvas = document.createElement("canvas");
            canvas.width = 1400;
            canvas.height = 40;
            const c = canvas.getContext("2d");
            c.font = `24px "${face.family}"`;
            c.fillText(text, 2, 30);
            return Array.from(c.getImageData(0, 0, canvas.width, canvas.height).data.filter((_, i) => i % 4 === 3)).join(",");
        });
    }, { base64: bytes.toString("base64"), texts: kTexts });
}

test("the cut face draws the page's characters as the whole face does, and drops the rest", async (t) => {
    const page = await browser.newPage();
    t.after(() => page.close());
    for (const [served, whole, , , share] of kFaces) {
        const [cut, full] = [await drawn(page, readFileSync(path.join(site, served))), await drawn(page, readFileSync(whole))];
        for (let i = 0; i < kTexts.length - 1; ++i) {
            const [a, b] = [cut[i].split(","), full[i].split(",")];
            const at = a.map((v, j) => (v !== b[j] ? `${j % 1400}:${v}/${b[j]}` : "")).filter((v) => v);
            assert.deepEqual(at, [], `${served}: ${kTexts[i]}: pixels differ`);
        }
        // (Comic Neue has no Cyrillic to drop.)
        if (characters(readFileSync(whole)).has(kDropped.codePointAt(0))) {
            assert.notEqual(cut.at(-1), full.at(-1), `${served} still has Cyrillic`);
        }
        assert.ok(readFileSync(path.join(site, served)).length < readFileSync(whole).length * share, served);
    }
});

// A face's tables by tag.
function tables(bytes) {
    const found = new Map();
    for (let i = 0, n = bytes.readUInt16BE(4); i < n; ++i) {
        const at = 12 + 16 * i;
        const [start, length] = [bytes.readUInt32BE(at + 8), bytes.readUInt32BE(at + 12)];
        found.set(bytes.toString("latin1", at, at + 4), bytes.subarray(start, start + length));
    }
    return found;
}

// The Windows Unicode names, by number.
function names(bytes) {
    const name = tables(bytes).get("name");
    const found = new Map();
    const strings = name.readUInt16BE(4);
    for (let i = 0, n = name.readUInt16BE(2); i < n; ++i) {
        const r = 6 + 12 * i;
        if (name.readUInt16BE(r) !== 3 || name.readUInt16BE(r + 2) !== 1) continue;
        const at = strings + name.readUInt16BE(r + 10);
        const utf16be = Buffer.from(name.subarray(at, at + name.readUInt16BE(r + 8)));
        found.set(name.readUInt16BE(r + 6), utf16be.swap16().toString("utf16le"));
    }
    return found;
}

// The characters a face maps, from its Windows Unicode (format 4) cmap.
function characters(bytes) {
    const cmap = tables(bytes).get("cmap");
    const found = new Set();
    for (let i = 0, n = cmap.readUInt16BE(2); i < n; ++i) {
        const sub = cmap.readUInt32BE(8 + 8 * i);
        if (cmap.readUInt16BE(4 + 8 * i) !== 3 || cmap.readUInt16BE(6 + 8 * i) !== 1 || cmap.readUInt16BE(sub) !== 4) continue;
        const segs = cmap.readUInt16BE(sub + 6) / 2;
        const [ends, starts] = [sub + 14, sub + 16 + 2 * segs];
        const [deltas, ranges] = [starts + 2 * segs, starts + 4 * segs];
        for (let s = 0; s < segs; ++s) {
            for (let c = cmap.readUInt16BE(starts + 2 * s); c <= cmap.readUInt16BE(ends + 2 * s) && c !== 0xffff; ++c) {
                const range = cmap.readUInt16BE(ranges + 2 * s);
                const g = range ? cmap.readUInt16BE(ranges + 2 * s + range + 2 * (c - cmap.readUInt16BE(starts + 2 * s))) : 1;
                if (g) found.add(c);
            }
        }
    }
    return found;
}

test("each cut face goes by a name of its own and keeps the whole face's notices", () => {
    for (const [served, whole, family, style] of kFaces) {
        const [cut, original] = [names(readFileSync(path.join(site, served))), names(readFileSync(whole))];
        const postscript = `${family}-${style}`.replace(/ /g, "");
        assert.deepEqual([1, 2, 4, 6].map((id) => cut.get(id)), [family, style, `${family} ${style}`, postscript], served);
        // The whole face's name nowhere among the names it presents itself by.
        for (const id of [1, 3, 4, 6, 16, 17, 21, 22]) {
            for (const old of [original.get(1), original.get(6)]) {
                assert.ok(!(cut.get(id) ?? "").includes(old), `${served}: name ${id} is ${cut.get(id)}`);
            }
        }
        for (const id of [0, 7, 13, 14]) assert.equal(cut.get(id), original.get(id), `${served}: notice ${id}`);
        // A CFF face's outlines carry its PostScript name too.
        const cff = tables(readFileSync(path.join(site, served))).get("CFF ");
        if (cff) assert.ok(cff.includes(postscript) && !cff.includes(original.get(6)), `${served}: CFF names`);
    }
});

test("each cut face maps the characters the page shows and nothing beyond them", () => {
    const shown = [];
    for (let c = 0x20; c <= 0xff; ++c) if (c < 0x7f || c >= 0xa0) shown.push(c);
    for (const [served, whole] of kFaces) {
        const [cut, original] = [characters(readFileSync(path.join(site, served))), characters(readFileSync(whole))];
        assert.deepEqual(shown.filter((c) => !cut.has(c)), [], `${served}: characters missing`);
        assert.deepEqual([...cut].filter((c) => !original.has(c)), [], `${served}: characters the whole face lacks`);
        assert.ok(!cut.has(kDropped.codePointAt(0)) && cut.size < 300, `${served} keeps ${cut.size} characters`);
    }
});
