// The short "how to play": one button or F1 away, out of the page while closed.

export function startHelp() {
    const button = document.getElementById("HelpButton");
    const panel = document.getElementById("Help");
    const close = document.getElementById("HelpClose");
    const setOpen = (open) => {
        panel.hidden = !open;
        button.setAttribute("aria-expanded", open ? "true" : "false");
    };
    button.addEventListener("click", () => {
        setOpen(panel.hidden);
        // Neither button keeps the keyboard: Enter and the space bar are the game's.
        button.blur();
    });
    close.addEventListener("click", () => setOpen(false));
    // F1 is no character, so the game never sees it; Escape closes the help without reaching the game.
    window.addEventListener("keydown", (event) => {
        if (event.key === "F1") {
            event.preventDefault();
            event.stopImmediatePropagation();
            setOpen(panel.hidden);
        } else if (event.key === "Escape" && !panel.hidden) {
            event.stopImmediatePropagation();
            setOpen(false);
        }
    }, { capture: true });
    setOpen(false);
}
