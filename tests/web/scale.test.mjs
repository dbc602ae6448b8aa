// The page's fit to the window in headless Chromium: the scale over window sizes and device pixel
// ratios, read back from screenshots block by block, the phone arrangements, and browser zoom.
import assert from "node:assert/strict";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { fileURLToPath } from "node:url";

import { canvasReader, openPage, openSite, closeSite } from "./browser.mjs";

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const site = process.env.KODARASHI_WEB_SITE || path.join(repo, "build-web/site");

const kSizes = [
    [320, 240], [320, 480], [360, 640], [390, 844], [844, 390], [844, 340], [768, 1024], [1024, 768], [1024, 400],
    [1280, 800], [1280, 416], [1280, 414], [1366, 768], [1920, 1080], [2560, 1440], [3840, 2160],
];
const kRatios = [1, 2, 2.625, 3, 4];

let server;
let browser;

before(async () => {
    ({ server, browser } = await openSite(site));
});

after(async () => {
    await closeSite({ server, browser });
});

async function open(t, contextOptions, { beforeLoad } = {}) {
    const context = await browser.newContext(contextOptions);
    t.after(() => context.close());
    await context.addInitScript(canvasReader);
    const page = await openPage(context, server.url, { beforeLoad });
    t.after(() => assert.deepEqual(page.problems, [], "the page's console stays clean"));
    return page;
}

async function startGame(page) {
    await page.click("#TitlePicture", { position: { x: 10, y: 10 } });
    await page.waitForFunction(() => globalThis.kodarashi.started());
}

// Waits for the page to lay itself out again after a resize.
async function resize(page, width, height) {
    await page.setViewportSize({ width, height });
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
}

// What the page shows at its current size: the scale, the arrangement, boxes in CSS pixels.
function measure(page) {
    return page.evaluate(() => {
        const rect = (id) => {
            const element = document.getElementById(id);
            if (!element || element.hidden) return null;
            const r = element.getBoundingClientRect();
            return { left: r.left + scrollX, top: r.top + scrollY, right: r.right + scrollX, bottom: r.bottom + scrollY, width: r.width, height: r.height };
        };
        const root = document.documentElement;
        return {
            scale: Number(root.dataset.scale),
            arrangement: root.dataset.arrangement,
            vw: root.clientWidth,
            vh: innerHeight,
            dpr: devicePixelRatio,
            scrollWidth: root.scrollWidth,
            scrollHeight: root.scrollHeight,
            log: parseFloat(getComputedStyle(document.getElementById("TxtText")).fontSize),
            boxes: Object.fromEntries(["FrmSplash", "FrmMain", "View", "LblEquip", "LblTime", "TxtText", "Label2", "Controls"]
                .map((id) => [id, rect(id)])),
            pad: Object.fromEntries([...document.querySelectorAll("#TouchPad button")].filter(() => !document.getElementById("TouchPad").hidden)
                .map((b) => [b.className, b.getBoundingClientRect().toJSON()])),
        };
    });
}

// Every device pixel of the picture's box is a pixel of the picture, in two strips through the
// middle (across and down): with a whole scale exactly picture pixel floor(x / scale), with a
// fraction the picture pixel it lies in or one beside it (nearest-neighbour, never a blend). The
// box must also be the scale's size in whole device pixels, placed on a whole device pixel. Only the first `shown` columns and rows are looked at
// (the title pane shows 297 of its picture's 300). Returns null or what is wrong.
async function blocksOf(page, id, scale, size, shown = size) {
    const dpr = await page.evaluate(() => devicePixelRatio);
    const r = await page.evaluate((id) => document.getElementById(id).getBoundingClientRect().toJSON(), id);
    const device = [r.left * dpr, r.top * dpr, r.width * dpr, r.height * dpr];
    if (device.slice(0, 2).some((v) => Math.abs(v - Math.round(v)) > 0.01)) return `${id} at device pixels ${device}`;
    if (Math.abs(device[2] - size[0] * scale) > 0.01 || Math.abs(device[3] - size[1] * scale) > 0.01) {
        return `${id} is ${device[2]}x${device[3]} device pixels at scale ${scale}`;
    }
    const expected = size.map((n) => Math.round(n * scale));
    const [dw, dh] = [device[2], device[3]];
    // The driver's clip is rounded to whole CSS pixels: each strip starts on a CSS pixel that is
    // also a device pixel, and only the picture's own device pixels are compared.
    const whole = (at) => {
        for (let n = Math.round(at); ; ++n) if (Math.abs(n * dpr - Math.round(n * dpr)) < 1e-3) return n;
    };
    const band = Math.ceil((6 * scale) / dpr);
    // The pane's clip may take the last device pixel of a part-shown picture.
    const seen = shown.map((n, i) => Math.floor(n * scale) - (n < size[i] ? 1 : 0));
    const strips = [
        { x: r.left, y: r.top + whole(r.height / 2 - band / 2), width: Math.ceil(seen[0] / dpr), height: band },
        { x: r.left + whole(r.width / 2 - band / 2), y: r.top, width: band, height: Math.ceil(seen[1] / dpr) },
    ];
    for (const clip of strips) {
        const shot = await page.screenshot({ clip, scale: "device" });
        const bad = await page.evaluate(async ({ png, id, clip, scale, dpr, size, boxSize, seen }) => {
            const image = await globalThis.readPng(png);
            const shot = image.data;
            const element = document.getElementById(id);
            const source = { width: element.naturalWidth || element.width, data: globalThis.readCanvas(element) };
            const r = element.getBoundingClientRect();
            const x0 = Math.round((clip.x - r.left) * dpr);
            const y0 = Math.round((clip.y - r.top) * dpr);
            const whole = Number.isInteger(scale);
            // The picture pixels a device pixel at d (along one axis, of n picture pixels drawn
            // over `device` device pixels) may show: the one it lies in, or between two whole
            // scales the one beside it (the browser's nearest-neighbour rounds its own way).
            const candidates = (d, n, device) => {
                if (whole) return [Math.floor(d / scale)];
                const at = Math.floor(((d + 0.5) * n) / device);
                return [at - 1, at, at + 1].filter((i) => i >= 0 && i < n);
            };
            for (let y = 0; y < image.height && y0 + y < seen[1]; ++y) {
                for (let x = 0; x < image.width && x0 + x < seen[0]; ++x) {
                    const d = (y * image.width + x) * 4;
                    const matches = candidates(y0 + y, size[1], boxSize[1]).some((sy) => candidates(x0 + x, size[0], boxSize[0]).some((sx) => {
                        const s = (sy * source.width + sx) * 4;
                        return [0, 1, 2].every((k) => Math.abs(shot[d + k] - source.data[s + k]) <= 2);
                    }));
                    if (!matches) {
                        const near = candidates(y0 + y, size[1], boxSize[1]).flatMap((sy) => candidates(x0 + x, size[0], boxSize[0]).map((sx) => {
                            const s = (sy * source.width + sx) * 4;
                            return `${sx},${sy}=${[...source.data.slice(s, s + 3)]}`;
                        }));
                        return `${id}: device pixel ${x0 + x},${y0 + y} (${[...shot.slice(d, d + 3)]}) shows none of the picture pixels it covers (${near.join(" ")})`;
                    }
                }
            }
            return null;
        }, { png: shot.toString("base64"), id, clip, scale, dpr, size, boxSize: [dw, dh], seen });
        if (bad) return bad;
    }
    return null;
}

// The whole game is inside the window and nothing scrolls; the pane's scale follows the block rule:
// a fraction only where the whole scale under it fills less than two thirds of what fits, or would
// bring a readable log under 12 px. Returns null or what is wrong.
function fitProblem(m, where) {
    if (m.scrollWidth > m.vw || m.scrollHeight > m.vh) return `${where}: the page scrolls (${m.scrollWidth}x${m.scrollHeight})`;
    const boxes = [...Object.entries(m.boxes), ...Object.entries(m.pad)].filter(([, box]) => box);
    for (const [id, box] of boxes) {
        if (box.left < -0.01 || box.top < -0.01 || box.right > m.vw + 0.01 || box.bottom > m.vh + 0.01) {
            return `${where}: ${id} is cut off (${box.left},${box.top} to ${box.right},${box.bottom})`;
        }
    }
    if (!Number.isInteger(m.scale)) {
        const whole = Math.floor(m.scale);
        const readable = (s) => (13 * s) / m.dpr >= 12 - 1e-6;
        if (whole >= 1 && whole >= (2 / 3) * m.scale + 1e-3 && !(readable(m.scale) && !readable(whole))) {
            return `${where}: scale ${m.scale}, where ${whole} would fill two thirds`;
        }
    }
    return null;
}

describe("the scale", () => {
    // One page per device pixel ratio, resized through the table: the title at each size, then
    // the game at each size. Always inside the window, at a whole scale wherever a whole scale
    // fills two thirds, never blurred; the log readable wherever anything lets it be.
    for (const dpr of kRatios) {
        test(`window sizes from 320x240 to 3840x2160 at device pixel ratio ${dpr}`, async (t) => {
            const page = await open(t, { viewport: { width: 1280, height: 800 }, deviceScaleFactor: dpr });
            const titleScales = new Map();
            for (const [w, h] of kSizes) {
                await resize(page, w, h);
                const m = await measure(page);
                titleScales.set(`${w}x${h}`, m.scale);
                assert.equal(fitProblem(m, `the title at ${w}x${h}`), null);
                assert.equal(await blocksOf(page, "TitlePicture", m.scale, [300, 200], [297, 200]), null, `${w}x${h}`);
            }
            await resize(page, 1280, 800);
            await startGame(page);
            for (const [w, h] of kSizes) {
                await resize(page, w, h);
                const m = await measure(page);
                const where = `${w}x${h} at ${dpr}: scale ${m.scale}, ${m.arrangement}`;
                assert.equal(m.scale, titleScales.get(`${w}x${h}`), `${where}: the title pane had another scale`);
                assert.equal(fitProblem(m, where), null);
                const pane = m.boxes.FrmMain;
                assert.ok(Math.max(pane.width / w, pane.height / h) >= 0.6, `${where}: the pane is ${pane.width}x${pane.height}`);
                if (w >= 360 && h >= 440) assert.ok(m.log >= 12 - 1e-6, `${where}: the log's text is ${m.log} px`);
                assert.equal(await blocksOf(page, "View", m.scale, [224, 224]), null, where);
            }
        });
    }

    test("the commonest screens get whole device pixels", async (t) => {
        for (const [w, h, dpr, scale] of [[1920, 1080, 1, 2], [2560, 1440, 1, 3], [1280, 800, 2, 3], [390, 844, 3, 3]]) {
            const page = await open(t, { viewport: { width: w, height: h }, deviceScaleFactor: dpr });
            await startGame(page);
            assert.equal((await measure(page)).scale, scale, `${w}x${h} at ${dpr}`);
        }
    });
});

describe("phones", () => {
    const phone = { hasTouch: true, isMobile: true };
    // The pad for two thumbs: the arrows on the left, T on the right, Enter well away from both;
    // under the game upright, beside it sideways, all of it in the window.
    test("the pad and the game fit upright, small and sideways with the browser's bars", async (t) => {
        for (const [w, h, dpr, side] of [[390, 844, 3, "below"], [360, 640, 2.625, "below"], [320, 568, 2, "below"],
            [844, 390, 3, "beside"], [844, 340, 3, "beside"]]) {
            const page = await open(t, { ...phone, viewport: { width: w, height: h }, deviceScaleFactor: dpr });
            await startGame(page);
            const m = await measure(page);
            const where = `${w}x${h} at ${dpr}: scale ${m.scale}, ${m.arrangement}`;
            assert.equal(fitProblem(m, where), null);
            assert.equal(await page.evaluate(() => document.documentElement.dataset.side), side, where);
            const pane = m.boxes.FrmMain;
            const { "touch-talk": talk, "touch-enter": enter } = m.pad;
            const arrows = ["up", "left", "right", "down"].map((a) => m.pad[`touch-${a}`]).reduce((a, b) => ({
                left: Math.min(a.left, b.left), top: Math.min(a.top, b.top), right: Math.max(a.right, b.right), bottom: Math.max(a.bottom, b.bottom),
            }));
            assert.ok(arrows.left <= w / 4 && talk.right >= (3 * w) / 4 && arrows.right < talk.left, `${where}: arrows left, T right`);
            if (side === "below") assert.ok(arrows.top >= pane.bottom && talk.top >= pane.bottom, `${where}: the pad is under the game`);
            else assert.ok(arrows.right <= pane.left && talk.left >= pane.right, `${where}: the pad is beside the game`);
            // Enter stands apart: 24 CSS pixels at least from T and from every arrow.
            const apart = (a, b) => Math.max(a.left - b.right, b.left - a.right, a.top - b.bottom, b.top - a.bottom);
            assert.ok(apart(enter, talk) >= 24 && apart(enter, arrows) >= 24, `${where}: Enter is near a button`);
            if (w >= 360 && h >= 600) assert.ok(m.log >= 12, `${where}: the log's text is ${m.log} px`);
            if (w === 844 && h === 390) assert.ok(m.log >= 12, `${where}: the log's text is ${m.log} px`);
            assert.equal(await blocksOf(page, "View", m.scale, [224, 224]), null, where);
        }
    });

    test("pinch-zoom is not blocked", async (t) => {
        const page = await open(t, { ...phone, viewport: { width: 390, height: 844 }, deviceScaleFactor: 3 });
        const viewport = await page.getAttribute('meta[name="viewport"]', "content");
        assert.doesNotMatch(viewport, /user-scalable\s*=\s*(no|0)|maximum-scale/);
    });

    test("a desktop window at 1x keeps the desktop window's boxes", async (t) => {
        const page = await open(t, { viewport: { width: 560, height: 480 }, deviceScaleFactor: 1 });
        await startGame(page);
        const m = await measure(page);
        assert.deepEqual([m.arrangement, m.scale], ["desktop", 1]);
        const left = m.boxes.FrmMain.left;
        const boxes = Object.fromEntries(["View", "LblEquip", "LblTime", "TxtText", "Label2"].map((id) => {
            const b = m.boxes[id];
            return [id, [b.left - left, b.top - m.boxes.FrmMain.top, b.width, b.height]];
        }));
        assert.deepEqual(boxes, {
            View: [0, 0, 224, 224],
            LblEquip: [376, 88, 121, 81],
            LblTime: [440, 208, 57, 41],
            TxtText: [8, 256, 489, 129],
            Label2: [152, 384, 225, 17],
        });
    });
});

describe("fullscreen", () => {
    test("the button enters and leaves fullscreen, the game centred in it", async (t) => {
        const page = await open(t, { viewport: { width: 1280, height: 800 } });
        await startGame(page);
        const button = page.locator("#FullscreenButton");
        assert.equal(await button.textContent(), "Fullscreen");
        const centred = async () => {
            const m = await measure(page);
            const p = m.boxes.FrmMain;
            return [Math.abs(p.left - (m.vw - p.right - m.boxes.Controls.width - 8)) <= 2, m.vh - p.bottom - p.top <= 2 * 36 + 2];
        };
        await button.click();
        await page.waitForFunction(() => document.fullscreenElement === document.documentElement);
        assert.deepEqual([await button.textContent(), await button.getAttribute("aria-pressed")], ["Leave fullscreen", "true"]);
        assert.deepEqual(await centred(), [true, true]);
        assert.equal(fitProblem(await measure(page), "fullscreen"), null);
        await button.click();
        await page.waitForFunction(() => document.fullscreenElement === null);
        assert.deepEqual([await button.textContent(), await button.getAttribute("aria-pressed")], ["Fullscreen", "false"]);
        // The keys are still the game's: the button kept no focus.
        await page.keyboard.press("t");
        assert.match((await page.evaluate(() => globalThis.kodarashi.state().log)), /Nobody is there/);
    });
});

describe("browser zoom", () => {
    // Zooming raises the device pixel ratio and shrinks the window in CSS pixels by the same
    // factor. Headless Chromium has no zoom of its own: each zoom is a window of that ratio and
    // size, in a tab that first opened the page at 100 %.
    test("zooming in enlarges the game until it fills the window, the log readable", async (t) => {
        const heights = [];
        for (const zoom of [1, 1.1, 1.25, 2]) {
            const page = await open(t, { viewport: { width: Math.round(2560 / zoom), height: Math.round(1440 / zoom) }, deviceScaleFactor: zoom }, {
                beforeLoad: (p) => p.addInitScript(() => sessionStorage.setItem("kodarashi.firstPixelRatio", "1")),
            });
            await startGame(page);
            const m = await measure(page);
            heights.push(Math.round(m.boxes.FrmMain.height * zoom));
            assert.ok(m.log >= 12, `zoom ${zoom}: the log's text is ${m.log} px`);
            assert.equal(await blocksOf(page, "View", m.scale, [224, 224]), null, `zoom ${zoom}`);
        }
        // At 100 % three device pixels per game pixel fill 83 % of the height; 110 % makes it
        // larger, 125 % fills the window's height but its margins, and 200 % stays there.
        // Zoomed out to half or in to 300 % on a 1280x800 laptop, the whole game stays in the window.
        for (const zoom of [0.5, 3]) {
            const page = await open(t, { viewport: { width: Math.round(1280 / zoom), height: Math.round(800 / zoom) }, deviceScaleFactor: zoom }, {
                beforeLoad: (p) => p.addInitScript(() => sessionStorage.setItem("kodarashi.firstPixelRatio", "1")),
            });
            await startGame(page);
            const m = await measure(page);
            assert.equal(fitProblem(m, `zoom ${zoom}: scale ${m.scale}, ${m.arrangement}`), null);
        }
        assert.equal(heights[0], 399 * 3);
        assert.ok(heights[1] > heights[0], `device heights ${heights}`);
        assert.ok(heights[2] >= 1440 - 2 * 8 * 1.25 - 4 && heights[3] >= 1440 - 2 * 8 * 2 - 4, `device heights ${heights}`);
    });
});
