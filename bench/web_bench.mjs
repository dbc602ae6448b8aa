// The web edition's benchmark (not a test): each figure side by side with a bare page in one run.
//   node bench/web_bench.mjs [SITE [PROFILE,...]]
//     (SITE defaults to build-web/site, built with `make web`; the profiles to run default to all:
//     unthrottled, "CPU x4", "slow 4G")
// 1. load to the first painted title pane against a bare page that paints one canvas, and load to
//    the first game frame (the click sent as soon as the page takes it) against the bare page taken
//    through the same steps and the same click; target at most 1.5x unthrottled; the same again
//    with the CPU slowed four times and on a slow 4G network (562.5 ms latency, 1.44 Mbit/s down,
//    675 kbit/s up, DevTools' preset); the first game frame's targets are at most 1.3x unthrottled,
//    1.6x with the CPU slowed and 2x on the slow network; then where the page's time goes, from the
//    marks its start leaves on the timeline (kodarashi: ...) and the browser's own: parsed, first
//    paint, the program unpacked and compiled, the module started, the pictures decoded, the click;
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
// Each profile's loads: fewer where a load takes seconds.
const kProfiles = [
    { name: "unthrottled", loads: 15 },
    { name: "CPU x4", loads: 5, cpu: 4 },
    { name: "slow 4G", loads: 3, network: { latency: 562.5, downloadThroughput: 1.44e6 / 8, uploadThroughput: 675e3 / 8 } },
];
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
async function load(context, url, { game, profile }) {
    const page = await context.newPage();
    const cdp = await context.newCDPSession(page);
    if (profile.cpu) await cdp.send("Emulation.setCPUThrottlingRate", { rate: profile.cpu });
    if (profile.network) {
        await cdp.send("Network.enable");
        await cdp.send("Network.emulateNetworkConditions", { offline: false, ...profile.network });
    }
    await page.goto(url, { waitUntil: "commit", timeout: 120000 });
    const title = await paintedAt(page, game
        ? async () => {
            const image = document.getElementById("TitlePicture");
            return image && image.complete && image.naturalWidth > 0 && document.fonts.status === "loaded";
        }
        : async () => document.documentElement.dataset.ready === "true");
    await page.waitForFunction(() => document.documentElement.dataset.ready === "true", null, { polling: 1, timeout: 120000 });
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
    const steps = game ? await page.evaluate(() => {
        const at = {};
        const [navigation] = performance.getEntriesByType("navigation");
        if (navigation) at["page parsed"] = navigation.domInteractive;
        for (const entry of performance.getEntriesByType("paint")) if (entry.name === "first-contentful-paint") at["first paint"] = entry.startTime;
        for (const entry of performance.getEntriesByType("mark")) {
            if (entry.name.startsWith("kodarashi: ")) at[entry.name.slice(11)] ??= entry.startTime;
        }
        return at;
    }) : {};
    await page.close();
    return { title, frame, steps: { ...steps, "first game frame": frame } };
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
    const profiles = [];
    const wanted = process.argv[3]?.split(",");
    for (const profile of kProfiles.filter((p) => !wanted || wanted.includes(p.name))) {
        const loads = { game: [], bare: [] };
        for (let i = 0; i < profile.loads; ++i) {
            for (const which of ["bare", "game"]) {
                const context = await browser.newContext({ viewport: { width: 800, height: 600 } });
                const url = which === "game" ? server.url : `${bare.url}bare.html`;
                loads[which].push(await load(context, url, { game: which === "game", profile }));
                await context.close();
            }
        }
        profiles.push({ profile, loads });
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
    const rows = [];
    for (const { profile, loads } of profiles) {
        const title = median(loads.game.map((l) => l.title));
        const frame = median(loads.game.map((l) => l.frame));
        const floor = median(loads.bare.map((l) => l.title));
        const clickFloor = median(loads.bare.map((l) => l.frame));
        const unthrottled = profile.name === "unthrottled";
        const target = unthrottled ? "at most 1.3x" : profile.network ? "at most 2x" : "at most 1.6x";
        rows.push(
            [`load to the first painted title pane, ${profile.name}`, ms(title), ms(floor), title / floor, unthrottled ? "at most 1.5x" : "none"],
            [`load to the first game frame, the click included, ${profile.name}`, ms(frame), ms(clickFloor), frame / clickFloor, target],
        );
        if (unthrottled) rows.push(["the same, against the bare page's load alone", ms(frame), ms(floor), frame / floor, "none"]);
    }
    rows.push(["key to painted frame", ms(keyGame), ms(keyBare), keyGame / keyBare, "at most 2x"]);
    console.log(`| figure | the page | bare page | ratio | target |`);
    console.log(`|---|---|---|---|---|`);
    for (const [name, a, b, ratio, target] of rows) {
        console.log(`| ${name} | ${a} | ${b} | ${ratio.toFixed(2)}x | ${target} |`);
    }
    console.log(`| bytes on the wire, first visit, gzipped | ${(bytes / 1e6).toFixed(3)} MB | | | at most 1.5 MB |`);

    // Where the time goes: each step's median time from the navigation's start, and since the
    // step before it.
    const steps = [
        ["page parsed", "the page parsed, its scripts in the head run"],
        ["first paint", "the first paint"],
        ["program unpacked", "the program's copy unpacked (gunzip)"],
        ["program compiled", "the program compiled (off the main thread)"],
        ["title shown", "the title a frame on screen"],
        ["module and tunes in", "the module instantiated, the tunes unpacked"],
        ["clicks taken", "the core started: clicks taken"],
        ["pictures decoded", "the picture sheet decoded"],
        ["title click", "the click reaches the page"],
        ["title click done", "the click handled (the game pane filled)"],
        ["first game frame", "the game's first frame painted"],
    ];
    console.log();
    console.log(`| where the page's time goes, ms from the start (since the step before) | ${profiles.map(({ profile }) => profile.name).join(" | ")} |`);
    console.log(`|---|${profiles.map(() => "---:").join("|")}|`);
    let before = profiles.map(() => 0);
    for (const [key, name] of steps) {
        const at = profiles.map(({ loads }) => {
            const times = loads.game.map((l) => l.steps[key]).filter((t) => typeof t === "number");
            return times.length ? median(times) : NaN;
        });
        console.log(`| ${name} | ${at.map((t, i) => (Number.isNaN(t) ? "—" : `${t.toFixed(0)} (${(t - before[i]).toFixed(0)})`)).join(" | ")} |`);
        before = at.map((t, i) => (Number.isNaN(t) ? before[i] : t));
    }
} finally {
    await browser.close();
    await server.close();
    await bare.close();
}
