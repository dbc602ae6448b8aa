// The page's very first script, ahead of its style: whatever part of the page does not arrive,
// run or apply (a page cut short or stalled, a policy of the server's), the player reads one line
// soon after. boot.js says its own lines through it.
"use strict";

(() => {
    const root = document.documentElement;
    // Tells the style to hide the line for a page whose scripts never run.
    root.dataset.scripted = "true";
    // One request's time limit; tests set kodarashiFetchLimit (milliseconds) before the page runs.
    const limit = Number(globalThis.kodarashiFetchLimit) > 0 ? Number(globalThis.kodarashiFetchLimit) : 10000;
    let failed = false;
    let done = false;
    let watchdog = 0;

    // The page's status line, or one made for a page cut short before it.
    function line() {
        let status = document.getElementById("PageStatus");
        if (!status && document.body) {
            status = document.createElement("p");
            status.id = "PageStatus";
            status.setAttribute("role", "status");
            document.body.append(status);
        }
        return status;
    }
    function say(text) {
        const show = () => {
            const status = line();
            if (!status) return;
            status.textContent = text;
            status.hidden = !text;
        };
        // The line may be parsed long before the page's end, which waits on the modules.
        if (document.getElementById("PageStatus") || document.readyState !== "loading") show();
        else document.addEventListener("DOMContentLoaded", show, { once: true });
    }

    function fail(reason) {
        if (failed || done) return;
        failed = true;
        clearTimeout(watchdog);
        if (location.protocol === "file:") {
            say("The game could not start: it was opened as a file. Serve its folder, e.g. with make web-run, and open the address that prints.");
        } else {
            say(`The game could not start: ${reason}. Reload the page.`);
        }
        root.dataset.failed = "true";
        root.classList.remove("waiting");
    }

    // A script that does not load or fails as it runs, and whatever a policy holds back: a page cut
    // short holds a script or a style that is not the one the policy's hash names.
    window.addEventListener("error", (event) => {
        const target = event.target;
        if (target instanceof HTMLScriptElement && target.type === "module") fail("a part of it did not load");
        else if (event instanceof ErrorEvent) fail("a part of it failed as it loaded");
    }, true);
    window.addEventListener("unhandledrejection", () => fail("a part of it failed as it loaded"));
    document.addEventListener("securitypolicyviolation", (event) => {
        if (/^(script|style)-src/.test(event.effectiveDirective)) fail("a part of it did not load");
    });

    // While the page arrives: a page that stops growing for a request's time limit has stalled.
    let grown = -1;
    let still = 0;
    const arriving = setInterval(() => {
        if (document.readyState !== "loading") {
            clearInterval(arriving);
            return;
        }
        const last = document.body?.lastElementChild ?? document.head?.lastElementChild;
        const size = document.getElementsByTagName("*").length * 1e9 + (last?.textContent.length ?? 0);
        still = size === grown ? still + 1000 : 0;
        grown = size;
        if (still >= limit) fail("it stopped loading");
    }, 1000);

    // Once the page has arrived: the game's module must have begun by now (a page cut before it
    // ends here), and the game then has a bound to be ready in.
    document.addEventListener("DOMContentLoaded", () => {
        document.getElementById("ScriptsOff")?.remove();
        if (!globalThis.kodarashiBoot?.begun) fail("a part of it did not load");
        else if (!failed && !done) watchdog = setTimeout(() => fail("it took too long to load"), 2 * limit + 1000);
    }, { once: true });

    globalThis.kodarashiReport = {
        limit,
        say,
        fail,
        failed: () => failed,
        // The game is ready: nothing more to watch.
        done() {
            if (failed) return false;
            done = true;
            clearTimeout(watchdog);
            root.classList.remove("waiting");
            say("");
            return true;
        },
    };
})();
