// Writes the site's index.html from its template: report.js, the stylesheet, boot.js, the bundled modules,
// the title pane's face and the files the first game frame needs go into the page itself, so a
// first visit's first frame takes one request (each further request costs a whole round trip on
// a slow phone link); then the import map of every other file's digest and the policy, which
// allows exactly the page's own inline scripts and style by their hashes.
//   node tools/inline_page.mjs SITE STAGE TITLE_FACE EARLY_FILE...
// STAGE holds report.js, style.css, boot.js, app.js (the bundle) and captions.json (the fixed
// captions of the core's window table, written into their empty elements); TITLE_FACE and each
// EARLY_FILE are paths in SITE.
import { createHash } from "node:crypto";
import { readFileSync, readdirSync, writeFileSync } from "node:fs";
import path from "node:path";
import { gzipSync } from "node:zlib";

const [site, stage, titleFace, ...early] = process.argv.slice(2);
if (!site || !stage || !titleFace) {
    console.error("usage: inline_page.mjs SITE STAGE TITLE_FACE EARLY_FILE...");
    process.exit(2);
}

const hash = (algorithm, text) => `${algorithm}-${createHash(algorithm).update(text).digest("base64")}`;
let html = readFileSync(path.join(site, "index.html"), "utf8");

function replaceOnce(from, to) {
    const at = html.indexOf(from);
    if (at < 0 || html.indexOf(from, at + from.length) >= 0) {
        console.error(`inline_page.mjs: index.html must hold ${JSON.stringify(from)} once`);
        process.exit(1);
    }
    html = html.slice(0, at) + to + html.slice(at + from.length);
}

// No text the page holds may end its element early, nor ("<!--" in a script) change how the
// parser reads what follows.
function inlined(file, closing) {
    const text = readFileSync(path.join(stage, file), "utf8").trimEnd();
    for (const marker of [closing, "<!--"]) {
        if (text.toLowerCase().includes(marker)) {
            console.error(`inline_page.mjs: ${file} holds ${marker}`);
            process.exit(1);
        }
    }
    return text;
}
const escaped = (text) => text.replace(/[&<>"]/g, (c) => ({ "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;" })[c]);
for (const [id, caption] of Object.entries(JSON.parse(readFileSync(path.join(stage, "captions.json"), "utf8")))) {
    replaceOnce(`<div id="${id}" class="label"></div>`, `<div id="${id}" class="label">${escaped(caption)}</div>`);
}

const style = inlined("style.css", "</style");
const reporter = inlined("report.js", "</script");
const boot = inlined("boot.js", "</script");
const app = inlined("app.js", "</script");

replaceOnce('<script src="report.js"></script>', `<script>${reporter}</script>`);
replaceOnce('<link rel="stylesheet" href="style.css">', `<style>${style}</style>`);
// The title pane's face, as it is, just before boot.js, which makes it the page's face.
const face = `<script type="application/octet-stream" data-file="${titleFace}">${readFileSync(path.join(site, titleFace)).toString("base64")}</script>\n`;
replaceOnce('<script src="boot.js"></script>', `${face}<script>${boot}</script>`);
replaceOnce('<script type="module" src="main.js"></script>\n', "");
// The copies gzipped (the program and the tunes shrink to a third, and base64 over them costs the
// page's own gzip little), as base64, read by boot.js; the module runs after them.
const copies = early.map((file) => {
    const packed = gzipSync(readFileSync(path.join(site, file)), { level: 9 }).toString("base64");
    return `<script type="application/octet-stream" data-file="${file}" data-encoding="gzip">${packed}</script>\n`;
});
replaceOnce("</main>\n", `</main>\n${copies.join("")}<script type="module">${app}</script>\n`);

// Every file of the site but the page and the service worker (registered, never fetched by the
// page; its version, written next, is digested from the finished page), for the browser's check
// of offline.js and boot.js's of each fetch.
const walk = (dir) => readdirSync(dir, { withFileTypes: true }).flatMap((entry) =>
    entry.isDirectory() ? walk(path.join(dir, entry.name)) : [path.relative(site, path.join(dir, entry.name))]);
const files = walk(site).filter((f) => f !== "index.html" && f !== "sw.js").sort();
const integrity = files.map((f) => `  "./${f}": "${hash("sha384", readFileSync(path.join(site, f)))}"`).join(",\n");
const importmap = `{"integrity": {\n${integrity}\n}}`;
replaceOnce('<script type="importmap">{"integrity": {}}</script>', `<script type="importmap">${importmap}</script>`);

const scripts = [importmap, reporter, boot, app].map((text) => `'${hash("sha384", text)}'`).join(" ");
const csp = `default-src 'self'; script-src 'self' 'wasm-unsafe-eval' ${scripts}; style-src 'self' '${hash("sha384", style)}'; font-src 'self'; img-src 'self' blob:; object-src 'none'; base-uri 'none'; form-action 'none'`;
replaceOnce("{{csp}}", csp);

writeFileSync(path.join(site, "index.html"), html);
