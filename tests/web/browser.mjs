// Shared by the web edition's browser tests and benchmark: finds a Chromium, starts it headless,
// and opens pages that keep every console error and page error they see.
import { accessSync, constants, existsSync } from "node:fs";
import path from "node:path";
import { chromium } from "playwright-core";

import { startServer } from "../../tools/static_server.mjs";

// KODARASHI_CHROMIUM, else the first Chromium or Chrome on PATH (Debian's is `chromium`).
export function findChromium() {
    const named = process.env.KODARASHI_CHROMIUM;
    if (named) return named;
    const names = ["chromium", "chromium-browser", "google-chrome-stable", "google-chrome"];
    for (const dir of (process.env.PATH || "").split(path.delimiter)) {
        for (const name of names) {
            const candidate = path.join(dir, name);
            try {
                accessSync(candidate, constants.X_OK);
                return candidate;
            } catch {
                // not here
            }
        }
    }
    throw new Error("no Chromium found: install Debian's chromium or set KODARASHI_CHROMIUM to a Chromium or Chrome");
}

// Playwright gives the browser a fresh profile folder of its own and removes it on close; `args`
// adds switches (a test that maps a host name, for one).
export async function launchBrowser({ args = [] } = {}) {
    return chromium.launch({
        executablePath: findChromium(),
        headless: true,
        // Playwright hides scroll bars in headless runs; the log's bar is part of the page.
        ignoreDefaultArgs: ["--hide-scrollbars"],
        args: [
            "--disable-gpu",
            "--disable-quic",
            "--no-first-run",
            "--disable-background-networking",
            "--disable-component-update",
            "--disable-sync",
            ...args,
        ],
    });
}

// A page whose console errors, warnings and uncaught errors are kept in page.problems.
export async function openPage(context, url, { beforeLoad } = {}) {
    const page = await context.newPage();
    page.problems = [];
    page.on("console", (message) => {
        if (message.type() === "error" || message.type() === "warning") {
            page.problems.push(`console ${message.type()}: ${message.text()}`);
        }
    });
    page.on("pageerror", (error) => page.problems.push(`page error: ${error.message}`));
    if (beforeLoad) await beforeLoad(page);
    await page.goto(url);
    await page.waitForFunction(() => document.documentElement.dataset.ready === "true");
    await page.evaluate(() => Promise.all([globalThis.kodarashi.ready, globalThis.kodarashi.fonts]));
    return page;
}

// The built site served on 127.0.0.1 and one browser, shared by a file's tests.
export async function openSite(site) {
    if (!existsSync(path.join(site, "index.html"))) throw new Error(`no site at ${site}: build it with \`make web\``);
    const server = await startServer(site);
    return { server, browser: await launchBrowser() };
}

export async function closeSite({ server, browser } = {}) {
    await browser?.close();
    await server?.close();
}

// Runs in the page before its scripts: a tap on everything the page connects to its speakers,
// read by kodarashiLevel() (the loudest of the last 1024 samples), and every gain ramp the page
// schedules in kodarashiRamps.
export function audioTap() {
    const connect = AudioNode.prototype.connect;
    const taps = [];
    AudioNode.prototype.connect = function (target, ...rest) {
        if (target instanceof AudioDestinationNode) {
            const context = target.context;
            if (!context.kodarashiTap) {
                context.kodarashiTap = context.createAnalyser();
                context.kodarashiTap.fftSize = 1024;
                taps.push(context.kodarashiTap);
            }
            connect.call(this, context.kodarashiTap);
        }
        return connect.call(this, target, ...rest);
    };
    // Every ramp the page schedules, with its length from now in seconds.
    globalThis.kodarashiRamps = [];
    const ramp = AudioParam.prototype.linearRampToValueAtTime;
    AudioParam.prototype.linearRampToValueAtTime = function (value, endTime) {
        const context = taps[0]?.context;
        globalThis.kodarashiRamps.push({ value, seconds: context ? endTime - context.currentTime : null });
        return ramp.call(this, value, endTime);
    };
    // The loudest sample of the last 1024 the speakers took.
    globalThis.kodarashiLevel = () => {
        let peak = 0;
        for (const tap of taps) {
            const samples = new Float32Array(tap.fftSize);
            tap.getFloatTimeDomainData(samples);
            for (const v of samples) peak = Math.max(peak, Math.abs(v));
        }
        return peak;
    };
}

// Runs in the page before its scripts: readCanvas(source) reads a canvas or a decoded picture
// (at its own size) back through a copy; readPng(base64) decodes a PNG, such as a screenshot, to
// { width, height, data }.
export function canvasReader() {
    globalThis.readCanvas = (source) => {
        const copy = document.createElement("canvas");
        copy.width = source.naturalWidth || source.width;
        copy.height = source.naturalHeight || source.height;
        const c = copy.getContext("2d", { willReadFrequently: true });
        c.drawImage(source, 0, 0);
        return c.getImageData(0, 0, copy.width, copy.height).data;
    };
    globalThis.readPng = async (base64) => {
        // The page's policy takes images from the site and blobs only.
        const image = new Image();
        image.src = URL.createObjectURL(new Blob([Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))], { type: "image/png" }));
        await image.decode();
        return { width: image.naturalWidth, height: image.naturalHeight, data: globalThis.readCanvas(image) };
    };
}
