// The site as players keep it: installable, playable offline after one visit, replaced whole by a
// new build, and every file of the site and its zip readable by all.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { createHash } from "node:crypto";
import { cpSync, existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { fileURLToPath } from "node:url";

import { chromium } from "playwright-core";

import { startServer } from "../../tools/static_server.mjs";
import { canvasReader, findChromium, openPage } from "./browser.mjs";

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const site = process.env.KODARASHI_WEB_SITE || path.join(repo, "build-web/site");

const cleanups = [];

before(() => {
    assert.ok(existsSync(path.join(site, "index.html")), `no site at ${site}: build it with \`make web\``);
});

after(async () => {
    for (const cleanup of cleanups.reverse()) await cleanup();
});

// A copy of the site served on a port of its own: the service worker's scope is per origin.
// `answer` may give answers of the server's own (tools/static_server.mjs); `under` puts the copy
// in that folder of the server's root.
async function copyOfSite({ answer = null, under = "" } = {}) {
    const dir = mkdtempSync(path.join(os.tmpdir(), "kodarashi-offline-"));
    cpSync(site, path.join(dir, under), { recursive: true });
    const server = await startServer(dir, { answer });
    cleanups.push(async () => {
        await server.close();
        rmSync(dir, { recursive: true, force: true });
    });
    return { dir, server };
}

// A browser with a profile folder of its own, as a player's is: Chromium installs nothing from an
// incognito window, which is what a plain test context is.
async function open(t, url) {
    const profile = mkdtempSync(path.join(os.tmpdir(), "kodarashi-profile-"));
    const context = await chromium.launchPersistentContext(profile, {
        executablePath: findChromium(),
        headless: true,
        viewport: { width: 800, height: 600 },
        args: ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync"],
    });
    t.after(async () => {
        await context.close();
        rmSync(profile, { recursive: true, force: true });
    });
    await context.addInitScript(canvasReader);
    const page = await openPage(context, url);
    t.after(() => assert.deepEqual(page.problems, [], "the page's console stays clean"));
    return { context, page };
}

// Resolves once the service worker has kept the site and controls the page, and the visit's own
// loads (the soundfont among them) are over: a player who leaves mid-download has not visited.
async function kept(page) {
    await page.evaluate(async () => {
        await navigator.serviceWorker.ready;
        if (!navigator.serviceWorker.controller) {
            await new Promise((resolve) => navigator.serviceWorker.addEventListener("controllerchange", resolve, { once: true }));
        }
    });
    await page.waitForLoadState("networkidle");
}

const versionOf = (dir) => /const kVersion = "([0-9a-f]+)";/.exec(readFileSync(path.join(dir, "sw.js"), "utf8"))?.[1];
const sha256 = (bytes) => createHash("sha256").update(bytes).digest("hex");

// Another build of the copy in dir, as the build would write it: its page marked, the worker's
// digests of the page and its version changed to match. write() puts both in place; page() and
// worker() put one.
function nextBuild(dir, mark) {
    const pageFile = path.join(dir, "index.html");
    const workerFile = path.join(dir, "sw.js");
    const oldPage = readFileSync(pageFile);
    const page = oldPage.toString("utf8").replace("</main>", `</main>\n<!-- ${mark} -->`);
    const version = sha256(mark).slice(0, 16);
    const worker = readFileSync(workerFile, "utf8").replaceAll(sha256(oldPage), sha256(page))
        .replace(/const kVersion = "[0-9a-f]+";/, `const kVersion = "${version}";`);
    assert.notEqual(worker, readFileSync(workerFile, "utf8"));
    return {
        version,
        page: () => writeFileSync(pageFile, page),
        worker: () => writeFileSync(workerFile, worker),
        write() {
            this.page();
            this.worker();
        },
    };
}

// The builds the page's caches hold, by version.
const keptBuilds = async (page) => (await page.evaluate(() => caches.keys())).map((name) => name.split(" ").at(-1)).sort();

// Polls until `check` holds or about ten seconds have passed; a navigation on the way is waited out.
async function eventually(page, check) {
    for (let i = 0; i < 100; ++i) {
        try {
            if (await check()) return true;
        } catch {
            // the page starting again
        }
        await page.waitForTimeout(100);
    }
    return check();
}
const startsOffline = async (context, page, url) => {
    await context.setOffline(true);
    await page.goto(url);
    await page.waitForFunction(() => document.documentElement.dataset.ready === "true", null, { timeout: 10000 });
    await context.setOffline(false);
};

describe("installing and playing offline", () => {
    test("the manifest names the game, its icons and a standalone window, and Chromium finds it installable", async (t) => {
        const manifest = JSON.parse(readFileSync(path.join(site, "manifest.webmanifest"), "utf8"));
        assert.equal(manifest.name, "Kodarashi");
        assert.equal(manifest.short_name, "Kodarashi");
        assert.equal(manifest.display, "standalone");
        assert.match(manifest.theme_color, /^#[0-9a-f]{6}$/i);
        assert.match(manifest.background_color, /^#[0-9a-f]{6}$/i);
        const icons = manifest.icons.map((icon) => [icon.sizes, icon.purpose]);
        assert.deepEqual(icons.sort(), [["192x192", "any"], ["512x512", "any"], ["512x512", "maskable"]]);
        for (const icon of manifest.icons) {
            const png = readFileSync(path.join(site, icon.src));
            const [w, h] = [png.readUInt32BE(16), png.readUInt32BE(20)];
            assert.equal(`${w}x${h}`, icon.sizes, icon.src);
        }
        // A maskable icon is opaque to its corners: the launcher cuts its own shape from it.
        const maskable = manifest.icons.find((icon) => icon.purpose === "maskable");
        const { server } = await copyOfSite();
        const { page } = await open(t, server.url);
        const corner = await page.evaluate(async (src) => {
            const image = new Image();
            image.src = src;
            await image.decode();
            return globalThis.readCanvas(image)[3];
        }, maskable.src);
        assert.equal(corner, 255);
        await kept(page);
        const cdp = await page.context().newCDPSession(page);
        const { installabilityErrors } = await cdp.send("Page.getInstallabilityErrors");
        assert.deepEqual(installabilityErrors, []);
    });

    test("after one visit the page starts and plays offline", async (t) => {
        const { server } = await copyOfSite();
        const { context, page } = await open(t, server.url);
        await kept(page);
        await context.setOffline(true);
        await page.reload();
        await page.waitForFunction(() => document.documentElement.dataset.ready === "true");
        await page.evaluate(() => globalThis.kodarashi.ready);
        await page.click("#TitlePicture", { position: { x: 150, y: 60 } });
        await page.waitForFunction(() => globalThis.kodarashi.started());
        await page.keyboard.press("6");
        const s = await page.evaluate(() => globalThis.kodarashi.state());
        assert.deepEqual([s.playerY + 1, s.playerX + 1], [6, 7]);
        assert.equal(s.mciLog.at(-1)[1], "0", "the world theme was found offline");
        // The view's pictures came from the kept files too.
        assert.ok(await page.evaluate(() => {
            const view = document.getElementById("View");
            return globalThis.kodarashi.ready.then(() => view.getContext("2d").getImageData(112, 112, 1, 1).data[3] === 255);
        }));
    });

    test("a new build replaces every kept file on the next visit, with no old file left", async (t) => {
        const { dir, server } = await copyOfSite();
        const { context, page } = await open(t, server.url);
        await kept(page);
        assert.deepEqual(await keptBuilds(page), [versionOf(dir)]);
        // A new build: the page changed, and the worker's digests and version with it.
        const build = nextBuild(dir, "build 2");
        build.write();
        // The next visit, on the title: the page moves to the new build and starts on it.
        await page.reload();
        await eventually(page, async () => (await keptBuilds(page)).join() === build.version);
        assert.deepEqual(await keptBuilds(page), [build.version]);
        await page.waitForFunction(() => document.documentElement.dataset.ready === "true");
        await page.waitForLoadState("networkidle");
        await context.setOffline(true);
        await page.reload();
        await page.waitForFunction(() => document.documentElement.dataset.ready === "true");
        assert.match(await page.evaluate(() => document.body.innerHTML), /build 2/);
    });
});

describe("what the offline copy keeps", () => {
    // The worker's own requests are not the page's: no document, no script of the page's.
    const fromWorker = (request) => request.headers["sec-fetch-dest"] === "empty";

    test("a file cut short on the way to the worker is not kept, and the next visit keeps the build", async (t) => {
        let cuts = 0;
        const { server } = await copyOfSite({
            answer: (request, url) => {
                if (url.pathname !== "/index.html" || !fromWorker(request) || cuts++ > 0) return null;
                return { headers: { "Content-Type": "text/html" }, body: readFileSync(path.join(site, "index.html")).subarray(0, 4000) };
            },
        });
        const { context, page } = await open(t, server.url);
        await page.waitForLoadState("networkidle");
        assert.ok(await eventually(page, async () => cuts > 0 && !(await page.evaluate(async () =>
            (await navigator.serviceWorker.getRegistration())?.installing))));
        assert.equal(await page.evaluate(async () => (await navigator.serviceWorker.getRegistration())?.active ?? null), null,
            "nothing was kept from a cut page");
        assert.deepEqual(await keptBuilds(page), []);
        await page.reload();
        await kept(page);
        await startsOffline(context, page, server.url);
    });

    for (const [label, from, to] of [["index.html to ./", "/index.html", "./"], ["./ to index.html", "/", "index.html"]]) {
        test(`the page is kept at both its addresses on a host that sends ${label}`, async (t) => {
            const { server } = await copyOfSite({
                answer: (request, url) => (url.pathname === from ? { status: 301, headers: { Location: to } } : null),
            });
            const { context, page } = await open(t, server.url + to.replace("./", ""));
            await kept(page);
            for (const address of ["", "index.html"]) await startsOffline(context, page, server.url + address);
            await page.goto(server.url);
            await page.waitForFunction(() => document.documentElement.dataset.ready === "true");
        });
    }

    test("two builds under one origin keep their own files", async (t) => {
        const { dir, server } = await copyOfSite({ under: "a" });
        cpSync(path.join(dir, "a"), path.join(dir, "b"), { recursive: true });
        const b = nextBuild(path.join(dir, "b"), "build b");
        b.write();
        const { context, page } = await open(t, `${server.url}a/`);
        await kept(page);
        const other = await context.newPage();
        await other.goto(`${server.url}b/`);
        await kept(other);
        await other.close();
        assert.deepEqual(await keptBuilds(page), [versionOf(path.join(dir, "a")), b.version].sort());
        await startsOffline(context, page, `${server.url}a/`);
        assert.doesNotMatch(await page.content(), /build b/);
    });

    test("a tab mid-game keeps its build's files when a new build takes over in another tab", async (t) => {
        const { dir, server } = await copyOfSite();
        const { context, page } = await open(t, server.url);
        await kept(page);
        const oldVersion = versionOf(dir);
        await page.evaluate(() => globalThis.kodarashi.ready);
        await page.click("#TitlePicture", { position: { x: 150, y: 60 } });
        await page.waitForFunction(() => globalThis.kodarashi.started());
        const build = nextBuild(dir, "build 2");
        build.write();
        const other = await context.newPage();
        await other.goto(server.url);
        assert.ok(await eventually(other, async () => /build 2/.test(await other.content())), "the new tab moved to the new build");
        assert.deepEqual(await keptBuilds(page), [oldVersion, build.version].sort());
        assert.doesNotMatch(await page.evaluate(() => fetch("index.html").then((r) => r.text())), /build 2/,
            "the playing tab is served its own build");
        // Once the old tab reloads, its build is let go.
        await page.reload();
        assert.ok(await eventually(page, async () => (await keptBuilds(page)).join() === build.version), "the old build was let go");
    });

    test("a half-copied deploy leaves the old build in charge and heals once the copy is complete", async (t) => {
        const { dir, server } = await copyOfSite();
        const { page } = await open(t, server.url);
        await kept(page);
        const oldVersion = versionOf(dir);
        const build = nextBuild(dir, "build 2");
        build.worker();  // the new worker beside the old files
        await page.reload();
        await page.waitForFunction(() => document.documentElement.dataset.ready === "true");
        await page.waitForLoadState("networkidle");
        await page.waitForTimeout(500);
        assert.deepEqual(await keptBuilds(page), [oldVersion]);
        build.page();  // the copy complete
        await page.reload();
        const moved = await eventually(page, async () => /build 2/.test(await page.content()));
        assert.ok(moved, "the page moved to the new build");
        assert.ok(await eventually(page, async () => (await keptBuilds(page)).join() === build.version));
    });
});

describe("files", () => {
    const walk = (dir) => readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
        const full = path.join(dir, entry.name);
        return entry.isDirectory() ? [full, ...walk(full)] : [full];
    });

    const wrongModes = (root) => [root, ...walk(root)].map((file) => {
        const mode = statSync(file).mode & 0o777;
        const want = statSync(file).isDirectory() ? 0o755 : 0o644;
        return mode === want ? null : `${path.relative(root, file) || "."} ${mode.toString(8)}`;
    }).filter(Boolean);

    test("every file of the site is 0644 and every folder 0755, the site's own folder too", () => {
        assert.deepEqual(wrongModes(site), []);
    });

    // A build under umask 077 makes every folder 0700, the site's own among them, and `rsync -a`
    // carries that mode to the server.
    test("the build's last step gives the modes to a site made under umask 077", (t) => {
        const dir = mkdtempSync(path.join(os.tmpdir(), "kodarashi-modes-"));  // 0700
        t.after(() => rmSync(dir, { recursive: true, force: true }));
        mkdirSync(path.join(dir, "pictures"), { mode: 0o700 });
        writeFileSync(path.join(dir, "pictures", "a.gif"), "", { mode: 0o600 });
        writeFileSync(path.join(dir, "index.html"), "", { mode: 0o600 });
        execFileSync("cmake", [`-DSITE=${dir}`, "-P", path.join(repo, "src/web/file_modes.cmake")], { stdio: "ignore" });
        assert.deepEqual(wrongModes(dir), []);
    });

    test("the zip `make web-dist` makes stores every file readable by all, the offline worker last", (t) => {
        const dir = mkdtempSync(path.join(os.tmpdir(), "kodarashi-zip-"));
        t.after(() => rmSync(dir, { recursive: true, force: true }));
        const zip = path.join(dir, "site.zip");
        execFileSync("cmake", [`-DSITE=${site}`, `-DZIP=${zip}`, "-P", path.join(repo, "src/web/zip_site.cmake")],
            { stdio: "ignore" });
        // The central directory: each entry's Unix mode is the top half of its external attributes.
        const bytes = readFileSync(zip);
        const end = bytes.lastIndexOf(Buffer.from([0x50, 0x4b, 0x05, 0x06]));
        let at = bytes.readUInt32LE(end + 16);
        const modes = new Map();
        for (let n = bytes.readUInt16LE(end + 10); n > 0; --n) {
            assert.equal(bytes.readUInt32LE(at), 0x02014b50);
            const nameLength = bytes.readUInt16LE(at + 28);
            const name = bytes.toString("utf8", at + 46, at + 46 + nameLength);
            modes.set(name, (bytes.readUInt32LE(at + 38) >>> 16) & 0o777);
            at += 46 + nameLength + bytes.readUInt16LE(at + 30) + bytes.readUInt16LE(at + 32);
        }
        assert.ok(modes.has("pictures/title.gif"), [...modes.keys()].slice(0, 5).join());
        assert.equal([...modes.keys()].at(-1), "sw.js");
        const unreadable = [...modes].filter(([name, mode]) => (name.endsWith("/") ? mode !== 0o755 : mode !== 0o644));
        assert.deepEqual(unreadable, []);
    });
});
