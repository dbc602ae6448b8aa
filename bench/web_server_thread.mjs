// The web benchmark's static server, in a thread of its own: its gzip work on a large file must not
// hold up the messages between the benchmark and the browser, which share the main thread's loop.
import { parentPort, workerData } from "node:worker_threads";

import { startServer } from "../tools/static_server.mjs";

const server = await startServer(workerData.root);
parentPort.on("message", async (message) => {
    if (message === "bytes") parentPort.postMessage({ bytes: server.bytesSent() });
    if (message === "reset") {
        server.resetBytes();
        parentPort.postMessage({ reset: true });
    }
    if (message === "close") {
        await server.close();
        parentPort.close();
    }
});
parentPort.postMessage({ url: server.url });
