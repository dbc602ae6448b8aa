// The game pane's label face as the site serves it, cut to the characters the page shows, draws
// those characters exactly as the whole face does; a character it dropped has no outline left.
import assert from "node:assert/strict";
import { existsSync, readFileSync } from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";
import { fileURLToPath } from "node:url";

import { launchBrowser } from "./browser.mjs";

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const site = process.env.KODARASHI_WEB_SITE || path.join(repo, "build-web/site");
const kFaces = [
    ["fonts/LiberationSans-Bold.ttf", "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf"],
];
let ascii = "";
for (let c = 0x20; c < 0x7f; ++c) ascii += String.fromCharCode(c);
// Composite glyphs (built from parts), ligature pairs and a character the cut leaves out.
const kTexts = ["Seconds Left", "Equipment: Nothing", ascii, "\u00e9\u00c5\u00fc\u00f1 fi fl \u2026", "\u0416"];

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
    for (const [served, whole] of kFaces) {
        const [cut, full] = [await drawn(page, readFileSync(path.join(site, served))), await drawn(page, readFileSync(whole))];
        for (let i = 0; i < kTexts.length - 1; ++i) {
            const [a, b] = [cut[i].split(","), full[i].split(",")];
            const at = a.map((v, j) => (v !== b[j] ? `${j % 1400}:${v}/${b[j]}` : "")).filter((v) => v);
            assert.deepEqual(at, [], `${served}: ${kTexts[i]}: pixels differ`);
        }
        assert.notEqual(cut.at(-1), full.at(-1), `${served} still has Cyrillic`);
        assert.ok(readFileSync(path.join(site, served)).length < readFileSync(whole).length / 2, served);
    }
});
