// Registers the service worker that keeps the site for offline play, and moves to a new build
// while only the title shows, so a game never runs on a mix of two builds' files.

// The worker keeps the sound's files only while the page's sound is on.
export function keepSound() {
    if (!("serviceWorker" in navigator) || !window.isSecureContext) return;
    navigator.serviceWorker.ready.then((registration) => registration.active?.postMessage("keep sound"), () => {});
}

export function startOffline(soundOn) {
    if (!("serviceWorker" in navigator) || !window.isSecureContext) return;
    const hadWorker = navigator.serviceWorker.controller !== null;
    let touched = false;
    window.addEventListener("pointerdown", () => { touched = true; }, { capture: true, once: true });
    window.addEventListener("keydown", () => { touched = true; }, { capture: true, once: true });
    const titleOnly = () => !touched && !globalThis.kodarashi?.started?.();

    // The first visit's worker takes the page over with nothing to replace; a later build's does
    // so only while the player has done nothing yet, and the page starts again on its files.
    navigator.serviceWorker.addEventListener("controllerchange", () => {
        if (hadWorker && titleOnly()) window.location.reload();
    });
    const offer = (worker) => {
        if (worker && titleOnly()) worker.postMessage("take over");
    };
    navigator.serviceWorker.register("sw.js").then((registration) => {
        if (soundOn()) keepSound();
        // The worker learns this tab has started, and lets go of builds no open tab runs on.
        registration.active?.postMessage("tab started");
        offer(registration.waiting);
        // A build whose keep failed (a deploy copied half-way, say) is tried again at once: the
        // browser's own check after a load may come many seconds later.
        if (hadWorker) registration.update().catch(() => {});
        registration.addEventListener("updatefound", () => {
            const worker = registration.installing;
            worker?.addEventListener("statechange", () => {
                if (worker.state === "installed" && hadWorker) offer(worker);
            });
        });
    }, () => {});
}
