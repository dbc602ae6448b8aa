// The web edition's benchmark (not a test): each figure side by side with a bare page in one run.
//   node bench/web_bench.mjs [SITE]     (SITE defaults to build-web/site; build it with `make web`)
// 1. load to the first painted title pane, and to the first game frame (the click sent as soon as
//    the page takes it), against a bare page that paints one canvas; target at most 1.5x;
// 2. bytes on the wire for a first visit, gzipped, the soundfont and synthesizer included (after
//    the first key); target at most 1.5 MB;
// 3. key to painted frame (the key's event time to the next animation frame after it) against
//    the bare page repainting its canvas on the key; target at most 2x.
import path from "node:path";
import { fileURLToPath } from "node:url";

import { startServer } from "../tools/static_server.mjs";
import { launchBrowser } from "../tests/web/browser.mjs";

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const site = process.argv[2] || path.join(repo, "build-web/site");
const kLoads = 9;
const kKeys = 200;

const median = (values) => {
    const sorted = [...values].sort((a, b) => a - b);
    return sorted[Math.floor(sorted.length / 2)];
};

// Resolves, in the page, once `ready()` holds and two frames have been painted after it; the
// time is from the navigation's start.
async function paintedAt(page, ready) {
    return page.evaluate(async (readySource) => {
        const ready = new Function(`return (${readySource})();`);
        while (!(await ready())) await new Promise((r) => setTimeout(r, 1));
        await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
        return performance.now();
    }, ready.toString());
}

async function load(context, url, { game }) {
    const page = await context.newPage();
    await page.goto(url, { waitUntil: "commit" });
    const title = await paintedAt(page, game
        ? async () => {
            const image = document.getElementById("TitlePicture");
            return image && image.complete && image.naturalWidth > 0 && document.fonts.status === "loaded";
        }
        : async () => document.documentElement.dataset.ready === "true");
    let frame = title;
    if (game) {
        await page.waitForFunction(() => document.documentElement.dataset.ready === "true", null, { polling: 1 });
        // A plain mouse click where the picture is, without the driver's waits for stability.
        const at = await page.evaluate(() => {
            const r = document.getElementById("TitlePicture").getBoundingClientRect();
            return { x: r.left + r.width / 2, y: r.top + r.height / 3 };
        });
        await page.mouse.click(at.x, at.y);
        frame = await paintedAt(page, async () => {
            if (!globalThis.kodarashi?.started()) return false;
            await globalThis.kodarashi.ready;
            return true;
        });
    }
    await page.close();
    return { title, frame };
}

async function keyToFrame(context, url, { game }) {
    const page = await context.newPage();
    await page.goto(url);
    await page.waitForFunction(() => document.documentElement.dataset.ready === "true");
    if (game) {
        await page.evaluate(() => globalThis.kodarashi.ready);
        await page.click("#TitlePicture", { position: { x: 150, y: 60 } });
        for (const k of ["6", "2"]) await page.keyboard.press(k);  // to a cell with grass east
    }
    await page.evaluate(() => {
        globalThis.benchTimes = [];
        window.addEventListener("keydown", (event) => {
            const at = event.timeStamp;
            requestAnimationFrame(() => globalThis.benchTimes.push(performance.now() - at));
        });
    });
    for (let i = 0; i < kKeys; ++i) {
        await page.keyboard.press(i % 2 ? "4" : "6");
        await page.evaluate((n) => new Promise((resolve) => {
            const poll = () => (globalThis.benchTimes.length >= n ? resolve() : setTimeout(poll, 1));
            poll();
        }), i + 1);
    }
    const times = await page.evaluate(() => globalThis.benchTimes);
    await page.close();
    return median(times);
}

const server = await startServer(site);
const bare = await startServer(path.join(repo, "bench/web"));
const browser = await launchBrowser();
try {
    // Loads alternate between the two pages, each in a fresh context (nothing cached).
    const loads = { game: [], bare: [] };
    for (let i = 0; i < kLoads; ++i) {
        for (const which of ["bare", "game"]) {
            const context = await browser.newContext({ viewport: { width: 800, height: 600 } });
            const url = which === "game" ? server.url : `${bare.url}bare.html`;
            loads[which].push(await load(context, url, { game: which === "game" }));
            await context.close();
        }
    }

    // A first visit's bytes: the page, its first key (which loads the sound) and the click.
    const visit = await browser.newContext({ viewport: { width: 800, height: 600 } });
    server.resetBytes();
    const page = await visit.newPage();
    await page.goto(server.url);
    await page.waitForFunction(() => document.documentElement.dataset.ready === "true");
    await page.keyboard.press("x");
    await page.waitForFunction(() => globalThis.kodarashi.state().sound === "ready", null, { timeout: 20000 });
    await page.click("#TitlePicture", { position: { x: 150, y: 60 } });
    await page.evaluate(() => globalThis.kodarashi.ready);
    await page.waitForTimeout(500);
    const bytes = server.bytesSent();
    await visit.close();

    const keyContext = await browser.newContext({ viewport: { width: 800, height: 600 } });
    const keyBare = await keyToFrame(keyContext, `${bare.url}bare.html`, { game: false });
    const keyGame = await keyToFrame(keyContext, server.url, { game: true });
    await keyContext.close();

    const ms = (v) => `${v.toFixed(1)} ms`;
    const title = median(loads.game.map((l) => l.title));
    const frame = median(loads.game.map((l) => l.frame));
    const floor = median(loads.bare.map((l) => l.title));
    const rows = [
        ["load to the first painted title pane", ms(title), ms(floor), title / floor, 1.5],
        ["load to the first game frame", ms(frame), ms(floor), frame / floor, 1.5],
        ["key to painted frame", ms(keyGame), ms(keyBare), keyGame / keyBare, 2],
    ];
    console.log(`| figure | the page | bare page | ratio | target |`);
    console.log(`|---|---|---|---|---|`);
    for (const [name, a, b, ratio, target] of rows) {
        console.log(`| ${name} | ${a} | ${b} | ${ratio.toFixed(2)}x | at most ${target}x |`);
    }
    console.log(`| bytes on the wire, first visit, gzipped | ${(bytes / 1e6).toFixed(3)} MB | | | at most 1.5 MB |`);
} finally {
    await browser.close();
    await server.close();
    await bare.close();
}
