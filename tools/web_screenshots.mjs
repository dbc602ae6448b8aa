// Takes the README's screenshots of the web edition: the game pane at device pixel ratios 1 and 2.
//   node tools/web_screenshots.mjs [SITE] [OUT_DIR]     (defaults: build-web/site, docs)
import path from "node:path";
import { fileURLToPath } from "node:url";

import { startServer } from "./static_server.mjs";
import { launchBrowser, openPage } from "../tests/web/browser.mjs";

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const site = process.argv[2] || path.join(repo, "build-web/site");
const out = process.argv[3] || path.join(repo, "docs");

const server = await startServer(site);
const browser = await launchBrowser();
try {
    for (const scale of [1, 2]) {
        const context = await browser.newContext({ viewport: { width: 520, height: 460 }, deviceScaleFactor: scale });
        const page = await openPage(context, server.url, { beforeLoad: (p) => p.clock.install() });
        await page.click("#TitlePicture", { position: { x: 150, y: 60 } });
        await page.waitForFunction(() => globalThis.kodarashi.started());
        for (const k of ["6", "8", "2", "2", "6", "t"]) await page.keyboard.press(k);
        await page.clock.runFor(7000);
        await page.screenshot({ path: path.join(out, `web_${scale}x.png`), scale: "device" });
        if (page.problems.length) throw new Error(page.problems.join("\n"));
        await context.close();
    }
} finally {
    await browser.close();
    await server.close();
}
