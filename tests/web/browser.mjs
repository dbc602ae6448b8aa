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
