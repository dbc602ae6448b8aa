// Takes the README's screenshots of the web edition: a 1280x800 laptop and a 1920x1080 screen, a
// phone held upright and the same phone turned (390x844 and 844x390 CSS pixels at device pixel
// ratio 3), that phone turned with its browser's bars showing (844x340) and a small 320x568 phone.
//   node tools/web_screenshots.mjs [SITE] [OUT_DIR]     (defaults: build-web/site, docs)
import path from "node:path";
import { fileURLToPath } from "node:url";

import { startServer } from "./static_server.mjs";
import { launchBrowser, openPage } from "../tests/web/browser.mjs";

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const site = process.argv[2] || path.join(repo, "build-web/site");
const out = process.argv[3] || path.join(repo, "docs");

const kShots = [
    { file: "web_1280x800.png", viewport: { width: 1280, height: 800 }, deviceScaleFactor: 1 },
    { file: "web_phone_portrait.png", viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, hasTouch: true, isMobile: true },
    { file: "web_phone_landscape.png", viewport: { width: 844, height: 390 }, deviceScaleFactor: 3, hasTouch: true, isMobile: true },
    { file: "web_1920x1080.png", viewport: { width: 1920, height: 1080 }, deviceScaleFactor: 1 },
    { file: "web_phone_sideways_bars.png", viewport: { width: 844, height: 340 }, deviceScaleFactor: 3, hasTouch: true, isMobile: true },
    { file: "web_phone_320x568.png", viewport: { width: 320, height: 568 }, deviceScaleFactor: 2, hasTouch: true, isMobile: true },
];

const server = await startServer(site);
const browser = await launchBrowser();
try {
    for (const { file, ...options } of kShots) {
        const context = await browser.newContext(options);
        const page = await openPage(context, server.url, { beforeLoad: (p) => p.clock.install() });
        if (options.hasTouch) await page.tap("#TitlePicture");
        else await page.click("#TitlePicture", { position: { x: 150, y: 60 } });
        await page.waitForFunction(() => globalThis.kodarashi.started());
        for (const k of ["6", "8", "2", "2", "6", "t"]) await page.keyboard.press(k);
        await page.clock.runFor(7000);
        await page.screenshot({ path: path.join(out, file), scale: "device" });
        if (page.problems.length) throw new Error(page.problems.join("\n"));
        await context.close();
    }
} finally {
    await browser.close();
    await server.close();
}
