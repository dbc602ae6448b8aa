// Game controllers on the page, with a stand-in for the browser's navigator.getGamepads, in
// headless Chromium: the page reads one only while it is connected, through the core's mapping.
import assert from "node:assert/strict";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { fileURLToPath } from "node:url";

import { openPage, openSite, closeSite } from "./browser.mjs";

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const site = process.env.KODARASHI_WEB_SITE || path.join(repo, "build-web/site");

let server;
let browser;

before(async () => {
    ({ server, browser } = await openSite(site));
});

after(async () => {
    await closeSite({ server, browser });
});

// Runs before the page's scripts: navigator.getGamepads answers with kodarashiPads, counting its
// calls; kodarashiPad(buttons, axes) plugs in a standard controller, kodarashiUnplug() takes it out.
function standInPads() {
    globalThis.kodarashiPads = [];
    globalThis.kodarashiPadReads = 0;
    Object.defineProperty(Navigator.prototype, "getGamepads", {
        value: () => {
            ++globalThis.kodarashiPadReads;
            return globalThis.kodarashiPads;
        },
    });
    globalThis.kodarashiPad = (pressed = [], axes = [0, 0, 0, 0]) => {
        const pad = { connected: true, mapping: "standard", index: 0, id: "stand-in", axes,
            buttons: Array.from({ length: 17 }, (_, i) => ({ pressed: pressed.includes(i), value: pressed.includes(i) ? 1 : 0 })) };
        const fresh = globalThis.kodarashiPads.length === 0;
        globalThis.kodarashiPads = [pad];
        if (fresh) window.dispatchEvent(new Event("gamepadconnected"));
    };
    globalThis.kodarashiUnplug = () => {
        globalThis.kodarashiPads = [];
        window.dispatchEvent(new Event("gamepaddisconnected"));
    };
}

const kSouth = 0, kStart = 9, kUp = 12, kDown = 13;

async function open(t) {
    const context = await browser.newContext({ viewport: { width: 800, height: 600 } });
    t.after(() => context.close());
    await context.addInitScript(standInPads);
    const page = await openPage(context, server.url, { beforeLoad: (p) => p.clock.install() });
    t.after(() => assert.deepEqual(page.problems, [], "the page's console stays clean"));
    return page;
}

const at = (page) => page.evaluate(() => [globalThis.kodarashi.state().playerX, globalThis.kodarashi.state().playerY]);
const pad = (page, pressed, axes) => page.evaluate(([p, a]) => globalThis.kodarashiPad(p, a), [pressed, axes]);

describe("controllers", () => {
    test("none is read nor named until one connects; then Start begins and the d-pad walks at the key pace", async (t) => {
        const page = await open(t);
        await page.clock.runFor(2000);
        const reads = await page.evaluate(() => globalThis.kodarashiPadReads);
        assert.ok(reads <= 1, `no reading without a controller (${reads} reads)`);
        const named = () => page.evaluate(() => !document.getElementById("HelpController").hidden);
        assert.equal(await named(), false);

        await pad(page, [kUp]);
        await page.clock.runFor(100);
        assert.equal(await page.evaluate(() => globalThis.kodarashi.started()), false, "the d-pad does not begin");
        assert.equal(await named(), true, "the help names the controller's buttons");
        await pad(page, []);
        await page.clock.runFor(100);
        await pad(page, [kStart]);
        await page.clock.runFor(100);
        await page.waitForFunction(() => globalThis.kodarashi.started());
        await pad(page, []);
        await page.clock.runFor(100);
        assert.deepEqual(await at(page), [5, 5]);

        // South from the start: the press, then at 660 ms; the forest stops the repeat at 700 ms.
        await pad(page, [kDown]);
        await page.clock.runFor(100);
        assert.deepEqual(await at(page), [5, 6], "the press itself");
        await page.clock.runFor(450);
        assert.deepEqual(await at(page), [5, 6], "no repeat before 660 ms");
        await page.clock.runFor(250);
        assert.deepEqual(await at(page), [5, 7], "then on at the key pace, as far as the grass goes");
        await pad(page, []);
        await page.clock.runFor(100);
        // The stick, past its dead zone, and the south button talks.
        await pad(page, [], [0, -0.9, 0, 0]);
        await page.clock.runFor(100);
        assert.deepEqual(await at(page), [5, 6]);
        await pad(page, [kSouth]);
        await page.clock.runFor(100);
        assert.ok((await page.evaluate(() => globalThis.kodarashi.state().log)).includes("Nobody is there to speak! to"));
    });

    test("a controller unplugged while a direction is held walks no further, and reading stops", async (t) => {
        const page = await open(t);
        await pad(page, [kSouth]);
        await page.clock.runFor(100);
        await page.waitForFunction(() => globalThis.kodarashi.started());
        await pad(page, []);
        await page.clock.runFor(100);
        await pad(page, [kDown]);
        await page.clock.runFor(100);
        assert.deepEqual(await at(page), [5, 6]);
        await page.evaluate(() => globalThis.kodarashiUnplug());
        await page.clock.runFor(100);
        const reads = await page.evaluate(() => globalThis.kodarashiPadReads);
        await page.clock.runFor(2000);
        assert.deepEqual(await at(page), [5, 6], "no repeat once it is gone");
        assert.equal(await page.evaluate(() => globalThis.kodarashiPadReads), reads, "and no more reading");
    });
});
