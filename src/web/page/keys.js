// The page's keys: each keyboard event and touch button put in the core's key vocabulary
// (layout.js); the module turns it into the character the game's key handler gets.
import { layout } from "./layout.js";

const kinds = layout.keyKinds;
const kNamedKinds = {
    ArrowUp: kinds.arrowUp,
    ArrowDown: kinds.arrowDown,
    ArrowLeft: kinds.arrowLeft,
    ArrowRight: kinds.arrowRight,
    Enter: kinds.enter,
    Tab: kinds.tab,
    Backspace: kinds.backspace,
    Escape: kinds.escape,
};

// A key event as [kind, value, chord], or null for one that is no key at all of the vocabulary's
// (Shift alone, F5); chord: held with Control, Alt or Meta, which the core refuses.
export function keyOf(event) {
    const chord = event.ctrlKey || event.altKey || event.metaKey;
    // A number-pad digit key: it types its digit with Num Lock on, and with Num Lock off it is
    // Home, End, an arrow... and still stands for the digit printed on it.
    const pad = /^Numpad([0-9])$/.exec(event.code ?? "");
    if (pad && event.location === KeyboardEvent.DOM_KEY_LOCATION_NUMPAD) {
        return [/^[0-9]$/.test(event.key) ? kinds.padNumLockOn : kinds.padNumLockOff, Number(pad[1]), chord];
    }
    if (Object.hasOwn(kNamedKinds, event.key)) return [kNamedKinds[event.key], 0, chord];
    const characters = [...(event.key ?? "")];
    if (characters.length !== 1) return null;
    if (/^[0-9]$/.test(event.key)) return [kinds.digit, Number(event.key), chord];
    return [kinds.character, event.key.codePointAt(0), chord];
}

// The key auto-repeat's pace, the core's.
export const kRepeatDelay = layout.repeat.delay;
export const kRepeatInterval = layout.repeat.interval;

// A touch button held down acts again and again, at the pace of the desktop's key auto-repeat;
// as with keys, the button pressed last is the one that repeats.
class HoldRepeat {
    // act() sends the key once; it answers false when the key was not taken (nothing repeats).
    press(act, pointer) {
        this.stop();
        if (!act()) return;
        this.pointer = pointer;
        this.timer = setTimeout(() => {
            act();
            this.timer = setInterval(act, kRepeatInterval);
        }, kRepeatDelay);
    }

    release(pointer) {
        if (pointer === this.pointer) this.stop();
    }

    stop() {
        clearTimeout(this.timer);
        clearInterval(this.timer);
        this.timer = null;
        this.pointer = null;
    }
}

// The touch pad's buttons, as the core's table has them; their places come from boxes.css.
export function buildTouchPad(touchPad) {
    touchPad.replaceChildren(...layout.touchButtons.map(({ label, code, area }) => {
        const button = document.createElement("button");
        button.type = "button";
        button.tabIndex = -1;
        button.className = `touch-${area}`;
        button.dataset.code = String(code);
        button.textContent = label;
        return button;
    }));
}

// Every key and touch button from now on goes to the game once `started()` says it runs; a key
// of the game's counts as a gesture (audio may start) even on the title. A key the core does not
// take (`takes`: a chord, say) stays the browser's.
export function listenForKeys({touchPad, started, gesture, takes, press}) {
    window.addEventListener("keydown", (event) => {
        const key = keyOf(event);
        if (key === null || !takes(...key)) return;
        gesture();
        // Keys typed on the title do nothing; in the game every one is the game's.
        if (!started()) return;
        event.preventDefault();
        press(...key);
    });

    const held = new HoldRepeat();
    touchPad.addEventListener("pointerdown", (event) => {
        const button = event.target.closest("button[data-code]");
        if (!button) return;
        event.preventDefault();
        const code = Number(button.dataset.code);
        held.press(() => {
            if (!started()) return false;
            gesture();
            press(kinds.character, code, false);
            return true;
        }, event.pointerId);
    });
    for (const type of ["pointerup", "pointercancel", "pointerleave"]) {
        touchPad.addEventListener(type, (event) => held.release(event.pointerId));
    }
    window.addEventListener("blur", () => held.stop());
    touchPad.addEventListener("touchstart", (event) => event.preventDefault(), { passive: false });
    touchPad.addEventListener("contextmenu", (event) => event.preventDefault());
}
