// Game controllers on the page: the Gamepad API, read once a frame while one is connected (never
// without one), each read handed to the core, which turns it into keys as on the desktop.
import { layout } from "./layout.js";

// Where the standard layout puts the buttons the game takes: the south face button, Start and the
// d-pad; the left stick is axes 0 and 1.
const kStandard = { south: 0, start: 9, up: 12, down: 13, left: 14, right: 15 };

// The core's ControllerButton numbers, as bits.
const bit = (name) => 1 << layout.controllerButtons[name];

function stateOf(pads) {
    let buttons = 0;
    let x = 0;
    let y = 0;
    for (const pad of pads) {
        for (const [name, index] of Object.entries(kStandard)) {
            if (pad.buttons[index]?.pressed) buttons |= bit(name);
        }
        const [px = 0, py = 0] = pad.axes;
        // The stick pushed furthest, of all the controllers.
        if (Math.max(Math.abs(px), Math.abs(py)) > Math.max(Math.abs(x), Math.abs(y))) [x, y] = [px, py];
    }
    return [buttons, x, y];
}

// read(buttons, x, y, now) hands the state to the core; connected() is told of the first controller.
export function listenForGamepads({ read, connected }) {
    if (typeof navigator.getGamepads !== "function") return;
    let frame = 0;
    const pads = () => [...navigator.getGamepads()].filter((pad) => pad?.connected);
    const step = (now) => {
        frame = 0;
        const present = pads();
        read(...stateOf(present), now);
        // The last one gone: read once more as all up (above), then no more frames.
        if (present.length > 0) frame = requestAnimationFrame(step);
    };
    const start = () => {
        if (frame === 0) frame = requestAnimationFrame(step);
    };
    window.addEventListener("gamepadconnected", () => {
        connected();
        start();
    });
    // A controller already known to the browser when the page opens.
    if (pads().length > 0) {
        connected();
        start();
    }
}
