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
// as with keys, the button pressed last is the one that repeats, and when it is let go a button
// still held repeats again (a thumb on an arrow keeps walking after the other taps T).
class HoldRepeat {
    constructor() {
        this.held = new Map();  // pointer -> act
        this.timer = null;
        this.pointer = null;
    }

    // act() sends the key once; it answers false when the key was not taken (nothing repeats).
    press(act, pointer) {
        this.held.delete(pointer);
        if (!act()) {
            if (pointer === this.pointer) this.stopTimer();
            return;
        }
        this.held.set(pointer, act);
        this.repeat(pointer, act);
    }

    repeat(pointer, act) {
        this.stopTimer();
        this.pointer = pointer;
        this.timer = setTimeout(() => {
            act();
            this.timer = setInterval(act, kRepeatInterval);
        }, kRepeatDelay);
    }

    release(pointer) {
        if (!this.held.delete(pointer) || pointer !== this.pointer) return;
        this.stopTimer();
        const last = [...this.held].at(-1);
        if (last) this.repeat(...last);
    }

    stopTimer() {
        clearTimeout(this.timer);
        clearInterval(this.timer);
        this.timer = null;
        this.pointer = null;
    }

    stop() {
        this.held.clear();
        this.stopTimer();
    }
}

// The touch pad's buttons, as the core's table has them: the arrows in their cross (its rows name
// their areas), T and Enter each on its own; scale.js places the three.
export function buildTouchPad(touchPad) {
    const arrowAreas = new Set(layout.touchPad.arrowRows.join(" ").split(/\s+/).filter((area) => area !== "."));
    const arrows = document.createElement("div");
    arrows.className = "touch-arrows";
    const buttons = layout.touchButtons.map(({ label, code, area }) => {
        const button = document.createElement("button");
        button.type = "button";
        button.tabIndex = -1;
        button.className = `touch-${area}`;
        button.dataset.code = String(code);
        if (arrowAreas.has(area)) button.dataset.arrow = "";
        button.textContent = label;
        return button;
    });
    arrows.append(...buttons.filter((b) => "arrow" in b.dataset));
    touchPad.replaceChildren(arrows, ...buttons.filter((b) => !("arrow" in b.dataset)));
}

// Every key and touch button from now on goes to the game once `started()` says it runs; a key
// of the game's counts as a gesture (audio may start) even on the title. A key the core does not
// take (`takes`: a chord, say) stays the browser's.
export function listenForKeys({ touchPad, started, gesture, takes, press }) {
    window.addEventListener("keydown", (event) => {
        const key = keyOf(event);
        if (key === null || !takes(...key)) return;
        gesture();
        // Keys typed on the title do nothing; in the game every one is the game's.
        if (!started()) return;
        event.preventDefault();
        press(...key);
    });

    // Each finger on the pad, by pointer: the button it holds. A finger that started on an arrow
    // follows onto the next one (the gaps of the cross keep the last) and lets go off the cross;
    // a finger that slides off T or Enter lets it go.
    const held = new HoldRepeat();
    const fingers = new Map();
    const hold = (pointerId, button) => {
        const code = Number(button.dataset.code);
        fingers.set(pointerId, button);
        held.press(() => {
            if (!started()) return false;
            gesture();
            press(kinds.character, code, false);
            return true;
        }, pointerId);
    };
    const letGo = (pointerId) => {
        if (!fingers.has(pointerId)) return;
        fingers.delete(pointerId);
        held.release(pointerId);
    };
    touchPad.addEventListener("pointerdown", (event) => {
        const button = event.target.closest("button[data-code]");
        if (!button) return;
        event.preventDefault();
        // The finger's events stay the pad's wherever it goes, so its moves are seen off the pad.
        touchPad.setPointerCapture?.(event.pointerId);
        hold(event.pointerId, button);
    });
    touchPad.addEventListener("pointermove", (event) => {
        const button = fingers.get(event.pointerId);
        if (!button) return;
        const under = document.elementFromPoint(event.clientX, event.clientY);
        if (under && button.contains(under)) return;
        const cross = button.closest(".touch-arrows");
        if (cross && under && cross.contains(under)) {
            const next = under.closest("button[data-arrow]");
            if (next) hold(event.pointerId, next);
            return;
        }
        letGo(event.pointerId);
    });
    for (const type of ["pointerup", "pointercancel", "lostpointercapture"]) {
        touchPad.addEventListener(type, (event) => letGo(event.pointerId));
    }
    window.addEventListener("blur", () => {
        fingers.clear();
        held.stop();
    });
    touchPad.addEventListener("touchstart", (event) => event.preventDefault(), { passive: false });
    touchPad.addEventListener("contextmenu", (event) => event.preventDefault());
}
