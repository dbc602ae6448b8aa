// The game pane: the game's front end on the page. The core calls it (through the module's
// Module.kodarashiPane) at each change the rules make, as it calls the desktop's FrmMain; the pane
// draws what it is told and keeps no copy or count of its own.
import { layout } from "./layout.js";

const { side, square } = layout.view;
const reach = (side - 1) / 2;

export class GamePane {
    constructor(module, pictures) {
        this.m = module;
        this.pictures = pictures;  // picture id -> { image, x, y, width, height }, or null while it loads
        this.pane = document.getElementById('FrmMain');
        this.log = document.getElementById("TxtText");
        this.view = document.getElementById("View");
        this.view.width = this.view.height = side * square;
        this.context = this.view.getContext("2d", { alpha: true });
        this.context.imageSmoothingEnabled = false;
        this.timers = new Map();
        this.ticks = {
            Timer1: [layout.ticks.timer1, () => this.m._kd_timer1()],
            Timer2: [layout.ticks.timer2, () => this.m._kd_timer2()],
        };
        this.onShow = () => {};
        this.logAtEnd = undefined;  // where the log's scroll goes at the end of this task
    }

    // The pane's load, at the title's click: its timers run as the core's controls hold them.
    load() { Object.keys(this.ticks).forEach((name, i) => this.enableTimer(name, this.m._kd_timer_enabled(i) !== 0)); }

    // A key in the core's vocabulary: the character code the game took, or -1.
    press(kind, value, chord = false) { return this.m._kd_key(kind, value, chord ? 1 : 0); }

    setCaption(label, caption) { document.getElementById(label).textContent = caption; }

    // The log's lines end in CR LF; the page shows line feeds.
    setLogText(text) {
        this.log.textContent = text.replaceAll('\r', '');
        this.scrollLog(false);
    }

    // Only the new end reaches the page: re-sending the log whole per line would grow without bound.
    addToLogText(text) {
        this.log.append(document.createTextNode(text.replaceAll('\r', '')));
        this.scrollLog(false);
    }

    putLogCaret(atEnd) { this.scrollLog(atEnd); }

    // Set once, at the end of the task that wrote the log: each setting lays the page out, and a
    // new game writes the log three times as its pane first shows.
    scrollLog(atEnd) {
        const asked = this.logAtEnd !== undefined;
        this.logAtEnd = atEnd;
        if (asked) return;
        queueMicrotask(() => {
            const end = this.logAtEnd;
            this.logAtEnd = undefined;
            this.log.scrollTop = end ? this.log.scrollHeight : 0;
        });
    }

    paintSquare(dx, dy, id) {
        const picture = this.pictures[id];
        if (!picture) return;  // painted once the pictures arrive (paintView)
        const {image, x, y, width, height} = picture;
        this.context.drawImage(image, x, y, width, height, (dx + reach) * square, (dy + reach) * square, width, height);
    }

    // The whole view again from the squares the core keeps: once the pictures have arrived.
    paintView() {
        for (let i = 0; i < side * side; ++i) {
            const id = this.m._kd_view_square(i);
            if (id >= 0) this.paintSquare((i % side) - reach, Math.floor(i / side) - reach, id);
        }
    }

    enableTimer(name, enabled) {
        clearInterval(this.timers.get(name));
        this.timers.delete(name);
        if (!enabled) return;
        const [period, tick] = this.ticks[name];
        this.timers.set(name, setInterval(tick, period));
    }

    takeFocus() { window.focus(); }

    showWindow() {
        this.pane.hidden = false;
        this.onShow();
    }

    stopTimers() {
        for (const name of Object.keys(this.ticks)) this.enableTimer(name, false);
    }
}
