// The touch pad's held buttons and the page's "how to play", in headless Chromium.
import assert from "node:assert/strict";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { fileURLToPath } from "node:url";

import { openPage, openSite, closeSite } from "./browser.mjs";

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const site = process.env.KODARASHI_WEB_SITE || path.join(repo, "build-web/site");
const kNobody = "Nobody is there to speak! to";

let server;
let browser;

before(async () => {
    ({ server, browser } = await openSite(site));
});

after(async () => {
    await closeSite({ server, browser });
});

async function open(t, contextOptions) {
    const context = await browser.newContext(contextOptions);
    t.after(() => context.close());
    const page = await openPage(context, server.url, { beforeLoad: (p) => p.clock.install() });
    t.after(() => assert.deepEqual(page.problems, [], "the page's console stays clean"));
    return page;
}

const logLines = async (page) => (await page.evaluate(() => globalThis.kodarashi.state().log)).split("\r\n").slice(0, -1);
const talks = async (page) => (await logLines(page)).filter((line) => line === kNobody).length;

describe("touch", () => {
    test("a held button repeats at the desktop's pace (660 ms, then 25 a second) until it is let go", async (t) => {
        const page = await open(t, { viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true, deviceScaleFactor: 3 });
        await page.tap("#TitlePicture");
        await page.waitForFunction(() => globalThis.kodarashi.started());
        // From here the page's time moves only when the test moves it.
        await page.clock.pauseAt(await page.evaluate(() => Date.now() + 1000));
        const talk = await page.locator('#TouchPad [data-code="84"]').boundingBox();
        const cdp = await page.context().newCDPSession(page);
        const point = [{ x: talk.x + talk.width / 2, y: talk.y + talk.height / 2 }];
        await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: point });
        assert.equal(await talks(page), 1, "the press itself");
        await page.clock.runFor(650);
        assert.equal(await talks(page), 1, "no repeat before 660 ms");
        // 840 ms in: at 0, 660, 700, 740, 780 and 820 ms (away from a tick, which the clock may
        // run either side of the read).
        await page.clock.runFor(190);
        assert.equal(await talks(page), 6, "at 660 ms, then every 40 ms");
        await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
        await page.clock.runFor(2000);
        assert.equal(await talks(page), 6, "nothing after the release");
        // A held arrow walks: east from the start, as far as the grass goes.
        const right = await page.locator('#TouchPad [data-code="54"]').boundingBox();
        const before = await page.evaluate(() => globalThis.kodarashi.state().playerX);
        await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [{ x: right.x + 5, y: right.y + 5 }] });
        await page.clock.runFor(700);
        await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
        assert.ok((await page.evaluate(() => globalThis.kodarashi.state().playerX)) > before + 1, "walked more than one cell");
    });
});

describe("two thumbs", () => {
    // A finger that slides from arrow to arrow turns there (the cross's gaps keep the last), and one
    // that slides off a button lets it go; a second thumb on T leaves the first one walking.
    test("a held direction follows the finger, a finger that leaves lets go, T with the other thumb", async (t) => {
        const page = await open(t, { viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true, deviceScaleFactor: 3 });
        await page.tap("#TitlePicture");
        await page.waitForFunction(() => globalThis.kodarashi.started());
        await page.clock.pauseAt(await page.evaluate(() => Date.now() + 1000));
        const centre = async (code) => {
            const b = await page.locator(`#TouchPad [data-code="${code}"]`).boundingBox();
            return { x: b.x + b.width / 2, y: b.y + b.height / 2 };
        };
        const [right, down, talk] = [await centre(54), await centre(50), await centre(84)];
        const cdp = await page.context().newCDPSession(page);
        const touch = (type, ...points) => cdp.send("Input.dispatchTouchEvent", { type, touchPoints: points });
        const at = async () => {
            const s = await page.evaluate(() => globalThis.kodarashi.state());
            return [s.playerY + 1, s.playerX + 1];
        };

        await touch("touchStart", { ...right, id: 1 });
        assert.deepEqual(await at(), [6, 7], "pressed: one step east");
        // Through the empty middle of the cross, then onto the down arrow.
        await touch("touchMove", { x: (right.x + down.x) / 2 - 10, y: right.y, id: 1 });
        assert.deepEqual(await at(), [6, 7], "the gap changes nothing");
        await touch("touchMove", { ...down, id: 1 });
        assert.deepEqual(await at(), [7, 7], "onto the next arrow: one step south");
        // Off the cross, 120 px up into the page: let go, nothing more.
        await touch("touchMove", { x: down.x + 120, y: down.y - 120, id: 1 });
        const left = await at();
        await page.clock.runFor(2000);
        assert.deepEqual(await at(), left, "nothing after the finger left");
        await touch("touchEnd");

        // T slid off does not repeat; T with the other thumb while one holds an arrow.
        await touch("touchStart", { ...talk, id: 2 });
        await touch("touchMove", { x: talk.x - 120, y: talk.y, id: 2 });
        await page.clock.runFor(2000);
        assert.equal(await talks(page), 1, "T left is T let go");
        await touch("touchEnd");
        // Back to the start, where east is grass for a while.
        await touch("touchStart", { ...(await centre(13)), id: 3 });
        await touch("touchEnd");
        assert.deepEqual(await at(), [6, 6]);
        await touch("touchStart", { ...right, id: 4 });
        await touch("touchStart", { ...right, id: 4 }, { ...talk, id: 5 });
        assert.equal((await logLines(page)).at(-1), kNobody, "the other thumb talks");
        // T lifted (a touch's end names the fingers that leave), the arrow still held.
        await touch("touchEnd", { ...talk, id: 5 });
        await page.clock.runFor(1000);
        assert.ok((await at())[1] > 7, `the first thumb walks on east (to ${await at()})`);
        await touch("touchEnd");
    });
});

describe("how to play", () => {
    test("one button or F1 away, covering nothing while closed, and the game's keys untouched", async (t) => {
        const page = await open(t, { viewport: { width: 800, height: 600 } });
        const help = page.locator("#Help");
        assert.equal(await page.evaluate(() => document.getElementById("Help").getClientRects().length), 0, "closed, it has no box");
        await page.click("#TitlePicture", { position: { x: 150, y: 60 } });
        await page.waitForFunction(() => globalThis.kodarashi.started());
        const button = await page.locator("#HelpButton").boundingBox();
        const pane = await page.locator("#FrmMain").boundingBox();
        const apart = button.x >= pane.x + pane.width || button.y >= pane.y + pane.height;
        assert.ok(apart, "the button stands outside the game pane");
        const before = await page.evaluate(() => globalThis.kodarashi.state());

        await page.click("#HelpButton");
        assert.equal(await help.isVisible(), true);
        const words = await help.textContent();
        for (const part of ["sacred scroll", "village", "8, 2, 4 and 6", "T talks", "Enter", "hold one to keep walking",
            "countdown keeps running"]) {
            assert.ok(words.includes(part), part);
        }
        await page.keyboard.press("Escape");
        assert.equal(await help.isVisible(), false);
        await page.keyboard.press("F1");
        assert.equal(await help.isVisible(), true);
        await page.keyboard.press("F1");
        assert.equal(await help.isVisible(), false);
        await page.click("#HelpButton");
        await page.click("#HelpClose");
        assert.equal(await help.isVisible(), false);

        // None of it reached the game, and the game's own key help is as it was.
        const after = await page.evaluate(() => globalThis.kodarashi.state());
        assert.deepEqual([after.log, after.mciLog, after.playerX, after.playerY], [before.log, before.mciLog, before.playerX, before.playerY]);
        assert.equal(await page.locator("#Label2").textContent(), "Number Pad to move T to talk Enter to Restart");
        // The keys still go to the game after the help closed (the buttons keep no focus).
        await page.keyboard.press("t");
        assert.equal((await logLines(page)).at(-1), kNobody);
    });

    // The countdown runs on while the help is open: on a phone it stands off the view and the
    // seconds left, where there is room for it, and inside the window.
    for (const viewport of [{ width: 390, height: 844 }, { width: 1280, height: 800 }]) {
        test(`it hides neither the view nor the seconds left at ${viewport.width}x${viewport.height}`, async (t) => {
            const page = await open(t, { viewport, hasTouch: viewport.width < 800, isMobile: viewport.width < 800 });
            await page.click("#TitlePicture", { position: { x: 150, y: 60 } });
            await page.waitForFunction(() => globalThis.kodarashi.started());
            await page.click("#HelpButton");
            const help = await page.locator("#Help").boundingBox();
            assert.ok(help.x >= 0 && help.y >= 0 && help.x + help.width <= viewport.width + 0.5 &&
                help.y + help.height <= viewport.height + 0.5, "inside the window");
            for (const id of ["View", "LblTime"]) {
                const r = await page.locator(`#${id}`).boundingBox();
                const apart = help.x >= r.x + r.width || r.x >= help.x + help.width || help.y >= r.y + r.height ||
                    r.y >= help.y + help.height;
                assert.ok(apart, `the help keeps off ${id}`);
            }
        });
    }
});
