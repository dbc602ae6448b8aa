// A static file server on 127.0.0.1 for the web edition's site: `make web-run`, the browser tests
// and the benchmark. Run as `node tools/static_server.mjs SITE [PORT]`: serves SITE on a free port
// (or PORT), prints the address, and serves until Ctrl+C.
import { createReadStream, promises as fs } from "node:fs";
import { createServer } from "node:http";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { gzipSync } from "node:zlib";

const kTypes = {
    ".html": "text/html; charset=utf-8",
    ".css": "text/css; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".mjs": "text/javascript; charset=utf-8",
    ".json": "application/json",
    ".webmanifest": "application/manifest+json",
    ".wasm": "application/wasm",
    ".gif": "image/gif",
    ".png": "image/png",
    ".mid": "audio/midi",
    ".sf2": "application/octet-stream",
    ".otf": "font/otf",
    ".ttf": "font/ttf",
    ".txt": "text/plain; charset=utf-8",
};

// Serves root; with gzip, answers a client that accepts it compressed, as most web servers do.
// Tests may pass answer(request, url): an answer of their own ({ status, headers, body }) for a
// request, or null for the file. Returns { server, url, close(), bytesSent() }.
export async function startServer(root, { port = 0, gzip = true, answer = null } = {}) {
    const base = path.resolve(root);
    let sent = 0;
    const server = createServer(async (request, response) => {
        try {
            const url = new URL(request.url, "http://127.0.0.1");
            const own = answer?.(request, url);
            if (own) {
                response.writeHead(own.status ?? 200, own.headers ?? {}).end(own.body);
                return;
            }
            let file = path.normalize(path.join(base, decodeURIComponent(url.pathname)));
            if (file !== base && !file.startsWith(base + path.sep)) {
                response.writeHead(403).end();
                return;
            }
            let stat = await fs.stat(file).catch(() => null);
            if (stat && stat.isDirectory()) {
                file = path.join(file, "index.html");
                stat = await fs.stat(file).catch(() => null);
            }
            if (!stat || !stat.isFile()) {
                response.writeHead(404, { "Content-Type": "text/plain" }).end("not found");
                return;
            }
            const type = kTypes[path.extname(file).toLowerCase()] || "application/octet-stream";
            // Validators, as any web server sends them: a browser (or the service worker keeping the
            // site) asks again with them and gets a bodiless 304 for a file it already has.
            const tag = `W/"${stat.size.toString(16)}-${Math.floor(stat.mtimeMs).toString(16)}"`;
            const headers = { "Content-Type": type, "Cache-Control": "no-cache", ETag: tag, "Last-Modified": stat.mtime.toUTCString() };
            if (request.headers["if-none-match"] === tag) {
                response.writeHead(304, headers).end();
                return;
            }
            if (gzip && /\bgzip\b/.test(request.headers["accept-encoding"] || "")) {
                const body = gzipSync(await fs.readFile(file), { level: 9 });
                sent += body.length;
                response.writeHead(200, { ...headers, "Content-Encoding": "gzip", "Content-Length": body.length });
                response.end(request.method === "HEAD" ? undefined : body);
                return;
            }
            sent += stat.size;
            response.writeHead(200, { ...headers, "Content-Length": stat.size });
            if (request.method === "HEAD") {
                response.end();
                return;
            }
            createReadStream(file).pipe(response);
        } catch {
            response.writeHead(500).end();
        }
    });
    await new Promise((resolve, reject) => {
        server.once("error", reject);
        server.listen(port, "127.0.0.1", resolve);
    });
    const address = server.address();
    return {
        server,
        url: `http://127.0.0.1:${address.port}/`,
        bytesSent: () => sent,
        resetBytes: () => {
            sent = 0;
        },
        close: () => new Promise((resolve) => {
            server.closeAllConnections?.();
            server.close(() => resolve());
        }),
    };
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
    const root = process.argv[2];
    if (!root) {
        console.error("usage: node tools/static_server.mjs SITE [PORT]");
        process.exit(2);
    }
    const stat = await fs.stat(root).catch(() => null);
    if (!stat || !stat.isDirectory()) {
        console.error(`static_server: no site at ${root}; build it with \`make web\``);
        process.exit(1);
    }
    const { url, close } = await startServer(root, { port: Number(process.argv[3] || 0) });
    console.log(`Kodarashi is served at ${url} (Ctrl+C to stop)`);
    const stop = () => close().then(() => process.exit(0));
    process.on("SIGINT", stop);
    process.on("SIGTERM", stop);
}
