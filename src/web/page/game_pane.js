// The game pane: shows the game's data after each event, as the desktop's FrmMain::Sync does.
import { layout } from "./layout.js";

const { side, square } = layout.view;

export class GamePane {
    constructor(module, pictures) {
        this.m = module;
        this.pictures = pictures;  // picture id -> { image, x, y, width, height }, or null while it loads
        this.pane = document.getElementById("FrmMain");
        this.lblEquip = document.getElementById("LblEquip");
        this.lblTime = document.getElementById("LblTime");
        this.log = document.getElementById("TxtText");
        this.view = document.getElementById("View");
        this.view.width = this.view.height = side * square;
        this.context = this.view.getContext("2d", { alpha: true });
        this.shownLogLength = 0;
        this.shownLogReplaced = 0;
        this.shownSelStart = -1;
        this.shownViewPaints = 0;
        this.timer1 = null;
        this.timer2 = null;
        this.onShow = () => {};
    }

    text(ptr) {
        return this.m.UTF8ToString(ptr);
    }

    // A key in the core's vocabulary; the pane shows what it did.
    press(kind, value) {
        this.m._kd_key(kind, value);
        this.sync();
    }

    sync() {
        const m = this.m;
        if (m._kd_visible() && this.pane.hidden) {
            this.pane.hidden = false;
            this.onShow();
        }
        this.setText(this.lblEquip, this.text(m._kd_lbl_equip()));
        this.setText(this.lblTime, this.text(m._kd_lbl_time()));
        this.syncLog();
        const t1 = m._kd_timer1_enabled() !== 0;
        if (t1 && this.timer1 === null) {
            this.timer1 = setInterval(() => {
                m._kd_timer1();
                this.sync();
            }, layout.ticks.timer1);
        } else if (!t1 && this.timer1 !== null) {
            clearInterval(this.timer1);
            this.timer1 = null;
        }
        const t2 = m._kd_timer2_enabled() !== 0;
        if (t2 && this.timer2 === null) {
            this.timer2 = setInterval(() => {
                m._kd_timer2();
                this.sync();
            }, layout.ticks.timer2);
        } else if (!t2 && this.timer2 !== null) {
            clearInterval(this.timer2);
            this.timer2 = null;
        }
        const paints = m._kd_view_paints();
        if (paints !== this.shownViewPaints) {
            this.shownViewPaints = paints;
            this.paintView();
        }
        if (m._kd_take_focus_wanted()) window.focus();
    }

    setText(element, text) {
        if (element.textContent !== text) element.textContent = text;
    }

    // Only the new end of the log reaches the page: re-sending it whole per line would grow
    // without bound, as it would on the desktop.
    syncLog() {
        const m = this.m;
        const length = m._kd_log_length();
        const replaced = m._kd_log_replaced();
        if (replaced !== this.shownLogReplaced || length < this.shownLogLength) {
            this.log.textContent = this.text(m._kd_log_text(0)).replaceAll("\r", "");
            this.shownLogReplaced = replaced;
            this.shownLogLength = length;
            this.shownSelStart = -1;
        } else if (length > this.shownLogLength) {
            this.log.append(document.createTextNode(this.text(m._kd_log_text(this.shownLogLength)).replaceAll("\r", "")));
            this.shownLogLength = length;
            this.shownSelStart = -1;
        }
        const selStart = m._kd_log_sel_start();
        if (selStart === this.shownSelStart) return;
        this.shownSelStart = selStart;
        this.log.scrollTop = selStart >= length ? this.log.scrollHeight : 0;
    }

    // The whole view from its squares, row by row, each picture at its own size, smoothing off.
    paintView() {
        const c = this.context;
        c.imageSmoothingEnabled = false;
        for (let i = 0; i < side * side; ++i) {
            const id = this.m._kd_view_square(i);
            if (id < 0) continue;
            const picture = this.pictures[id];
            if (!picture) continue;
            const { image, x, y, width, height } = picture;
            c.drawImage(image, x, y, width, height, (i % side) * square, Math.floor(i / side) * square, width, height);
        }
    }

    stopTimers() {
        if (this.timer1 !== null) clearInterval(this.timer1);
        if (this.timer2 !== null) clearInterval(this.timer2);
        this.timer1 = this.timer2 = null;
    }
}
