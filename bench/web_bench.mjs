// The web edition's benchmark (not a test): each figure side by side with a bare page in one run.
//   node bench/web_bench.mjs [SITE]     (SITE defaults to build-web/site; build it with `make web`)
// 1. load to the first painted title pane against a bare page that paints one canvas, and load to
//    the first game frame (the click sent as soon as the page takes it) against the bare page taken
//    through the same steps and the same click; target at most 1.5x;
// 2. bytes on the wire for a first visit, gzipped, the soundfont and synthesizer included (after
//    the first key); target at most 1.5 MB;
// 3. key to painted frame (the key's event time to the next animation frame after it) against
//    the bare page repainting its canvas on the key; target at most 2x.
import { once } from "node:events";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { Worker } from "node:worker_threads";

import { launchBrowser } from "../tests/web/browser.mjs";

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const site = process.argv[2] || path.join(repo, "build-web/site");
const kLoads = 9;
const kKeys = 200;

// A static server for root in a thread of its own (web_server_thread.mjs), with the same calls as
// tools/static_server.mjs's, each answered through a message.
async function startServer(root) {
    const worker = new Worker(new URL("./web_server_thread.mjs", import.meta.url), { workerData: { root } });
    const next = async () => (await once(worker, "message"))[0];
    const { url } = await next();
    return {
        url,
        bytesSent: async () => {
            worker.postMessage("bytes");
            return (await next()).bytes;
        },
        resetBytes: async () => {
            worker.postMessage("reset");
            await next();
        },
        close: async () => {
            worker.postMessage("close");
            await once(worker, "exit");
        },
    };
}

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

// The bare page goes through the same steps as the game's (its first paint, the wait for it to take
// input, the click, two frames): the driver's round trips and frame waits are then in both figures,
// and the ratio is what the page itself adds. The bare page has nothing to wait for after the click.
async function load(context, url, { game }) {
    const page = await context.newPage();
    await page.goto(url, { waitUntil: "commit" });
    const title = await paintedAt(page, game
        ? async () => {
            const image = document.getElementById("TitlePicture");
            return image && image.complete && image.naturalWidth > 0 && document.fonts.status === "loaded";
        }
        : async () => document.documentElement.dataset.ready === "true");
    await page.waitForFunction(() => document.documentElement.dataset.ready === "true", null, { polling: 1 });
    // A plain mouse click where the picture (or the bare page's canvas) is, without the driver's
    // waits for stability.
    const at = await page.evaluate((id) => {
        const r = document.getElementById(id).getBoundingClientRect();
        return { x: r.left + r.width / 2, y: r.top + r.height / 3 };
    }, game ? "TitlePicture" : "View");
    await page.mouse.click(at.x, at.y);
    const frame = await paintedAt(page, game
        ? async () => {
            if (!globalThis.kodarashi?.started()) return false;
            await globalThis.kodarashi.ready;
            return true;
        }
        : async () => true);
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
    await server.resetBytes();
    const page = await visit.newPage();
    await page.goto(server.url);
    await page.waitForFunction(() => document.documentElement.dataset.ready === "true");
    await page.keyboard.press("x");
    await page.waitForFunction(() => globalThis.kodarashi.state().sound === "ready", null, { timeout: 20000 });
    await page.click("#TitlePicture", { position: { x: 150, y: 60 } });
    await page.evaluate(() => globalThis.kodarashi.ready);
    await page.waitForTimeout(500);
    const bytes = await server.bytesSent();
    await visit.close();

    const keyContext = await browser.newContext({ viewport: { width: 800, height: 600 } });
    const keyBare = await keyToFrame(keyContext, `${bare.url}bare.html`, { game: false });
    const keyGame = await keyToFrame(keyContext, server.url, { game: true });
    await keyContext.close();

    const ms = (v) => `${v.toFixed(1)} ms`;
    const title = median(loads.game.map((l) => l.title));
    const frame = median(loads.game.map((l) => l.frame));
    const floor = median(loads.bare.map((l) => l.title));
    const clickFloor = median(loads.bare.map((l) => l.frame));
    const rows = [
        ["load to the first painted title pane", ms(title), ms(floor), title / floor, "at most 1.5x"],
        ["load to the first game frame, the click included", ms(frame), ms(clickFloor), frame / clickFloor, "at most 1.5x"],
        ["the same, against the bare page's load alone", ms(frame), ms(floor), frame / floor, "none"],
        ["key to painted frame", ms(keyGame), ms(keyBare), keyGame / keyBare, "at most 2x"],
    ];
    console.log(`| figure | the page | bare page | ratio | target |`);
    console.log(`|---|---|---|---|---|`);
    for (const [name, a, b, ratio, target] of rows) {
        console.log(`| ${name} | ${a} | ${b} | ${ratio.toFixed(2)}x | ${target} |`);
    }
    console.log(`| bytes on the wire, first visit, gzipped | ${(bytes / 1e6).toFixed(3)} MB | | | at most 1.5 MB |`);
} finally {
    await browser.close();
    await server.close();
    await bare.close();
}
