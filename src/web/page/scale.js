// Fits the shown pane to the window: picks the arrangement and the scale, and places the pane, its
// controls and the touch pad on whole device pixels, centred, the page's own colour around them.
//
// The scale is counted in device pixels per game pixel. The whole game always fits the window:
// every arrangement is tried and the largest that fits is taken, the first with the log at 12 CSS
// pixels or more, and only where none has that, the largest with smaller text; nothing scrolls.
// Within the space the pane has, a whole number of device pixels per game pixel is used wherever it
// fills at least two thirds of it (every picture pixel then the same square of device pixels, as
// 2 at 1920x1080); otherwise, as on a 1366x768 laptop where one device pixel fills half the height,
// the scale that fills the space, the pictures drawn nearest-neighbour, so their blocks differ by
// at most one device pixel but never blur. Rounding down there would leave the game at half the
// window, which is what the player came to get rid of.
//
// Four arrangements: the desktop window's 504x399 boxes or the phone's column (as wide as the
// title pane: the view with the countdown beside it, the equipment, the log, the key help), each
// with the controls under it in a row or beside it in a column. On a touch screen the pad goes with
// them: under the pane, the arrows at the window's left edge and T at its right, Enter above T;
// beside it, the arrows at the bottom left with Enter in the top left corner, T at the bottom right
// under the controls.

import { layout as windowLayout } from "./layout.js";

const kMargin = 8;  // CSS pixels around the game
const kGap = 8;     // between the pane, the controls and the touch pad
const kFill = 2 / 3;
const kLogFont = 13;     // the log's size in game pixels
const kReadable = 12;    // the least CSS pixels for the log's text
const size = ({ width, height }) => [width, height];
const kTitle = size(windowLayout.panes.FrmSplash);
const kPanes = { desktop: size(windowLayout.panes.FrmMain), phone: size(windowLayout.panes.phone) };
const kPad = windowLayout.touchPad;
// The pictures the block rule is about, at their own size in game pixels.
const kPictures = [
    ["View", ...size(windowLayout.boxes.FrmMain.View)],
    ["TitlePicture", ...size(windowLayout.boxes.FrmSplash.TitlePicture)],
];
const kViewSide = windowLayout.boxes.FrmMain.View.width;
const kArrangements = [["desktop", false], ["desktop", true], ["phone", false], ["phone", true]];

// A whole number of CSS pixels near `at` that is also a whole number of device pixels: browsers
// snap a box's painting to whole CSS pixels, so a pane placed between two would shift its pixels.
function wholePixels(at, dpr) {
    for (let n = Math.round(at); n < Math.round(at) + 64; ++n) {
        // The ratio may come as a float's 1.100000023841858.
        if (Math.abs(n * dpr - Math.round(n * dpr)) < 1e-3) return n;
    }
    return Math.round(at);
}

const readableAt = (scale, dpr) => (kLogFont * scale) / dpr >= kReadable - 1e-6;

// Device pixels per game pixel for a fit of `fit` device pixels: a whole number where it fills
// two thirds of the space and keeps the log as readable as the fit would, else the fit cut to
// 224ths, so the view is whole device pixels.
export function chooseScale(fit, dpr) {
    const whole = Math.floor(fit + 1e-9);
    const exact = Math.max(1 / kViewSide, Math.floor(fit * kViewSide + 1e-6) / kViewSide);
    if (whole >= 1 && whole >= kFill * fit - 1e-9 && (readableAt(whole, dpr) || !readableAt(exact, dpr))) return whole;
    return exact;
}

// What stands beside or under the pane, in CSS pixels: the controls (a row under the pane, a column
// beside it) and on a touch screen the pad. Under the pane the pad is a strip as wide as the
// window; beside it a column at either side.
function sideOf(sizes, beside) {
    const { buttons, touch } = sizes;
    const row = {
        width: buttons.reduce((sum, b) => sum + b.width, 0) + kGap * (buttons.length - 1),
        height: Math.max(...buttons.map((b) => b.height)),
    };
    const column = {
        width: Math.max(...buttons.map((b) => b.width)),
        height: buttons.reduce((sum, b) => sum + b.height, 0) + kGap * (buttons.length - 1),
    };
    const controls = beside ? column : row;
    if (!touch) {
        return { controls, left: 0, right: beside ? controls.width : 0, width: controls.width, height: controls.height };
    }
    const { arrows, talk, enter, gap } = kPad;
    const corner = Math.max(talk.width, enter.width);
    if (!beside) {
        const strip = Math.max(arrows.height, talk.height + enter.height + 4 * gap);
        return {
            controls, strip, left: 0, right: 0,
            width: Math.max(controls.width, arrows.width + 2 * gap + corner),
            height: controls.height + kGap + strip,
        };
    }
    const left = Math.max(arrows.width, enter.width);
    const right = Math.max(controls.width, talk.width);
    return {
        controls, left, right,
        width: right,
        height: Math.max(controls.height + kGap + talk.height, enter.height + kGap + arrows.height),
    };
}

// The largest fit of one arrangement, in device pixels per game pixel: the pane (and the title, at
// the same scale) with what stands beside or under it, in a window of vw x vh CSS pixels; null
// where it does not fit at all.
function fitOf(arrangement, beside, vw, vh, dpr, sizes) {
    const [w, h] = kPanes[arrangement];
    const side = sideOf(sizes, beside);
    const sides = (side.left ? side.left + kGap : 0) + (side.right ? side.right + kGap : 0);
    const width = vw - 2 * kMargin - (beside ? sides : 0);
    const height = vh - 2 * kMargin - (beside ? 0 : side.height + kGap);
    if (width <= 0 || height <= 0 || side.width > vw - 2 * kMargin || (beside && side.height > vh - 2 * kMargin)) return null;
    const fitOne = ([pw, ph]) => Math.min((width * dpr) / pw, (height * dpr) / ph);
    const fit = Math.min(fitOne([w, h]), fitOne(kTitle));
    return { arrangement, beside, side, fit, scale: chooseScale(fit, dpr) };
}

// The arrangement and scale for a window: of those that fit, the one shown largest with a readable
// log, else the largest; on a tie the earlier of kArrangements (the desktop's boxes first).
// `grow` may raise each one's scale within its fit (browser zoom).
export function arrange(vw, vh, dpr, sizes, grow = (c) => c) {
    const fits = kArrangements.map(([arrangement, beside]) => fitOf(arrangement, beside, vw, vh, dpr, sizes))
        .filter(Boolean).map(grow);
    const largest = (list) => list.reduce((best, c) => (!best || c.scale > best.scale + 1e-9 ? c : best), null);
    return largest(fits.filter((c) => readableAt(c.scale, dpr))) ?? largest(fits)
        ?? fitOf("desktop", false, 1e6, 1e6, 1, sizes);
}

// The browser's zoom, as the device pixel ratio's change since the tab first opened the page (the
// tab's first ratio is kept for its reloads). Moving the window to a finer screen counts as zoom
// too, which at most makes the game fill the window.
// The storage is read once a page: the first access is slow.
function browserZoom(dpr) {
    if (!browserZoom.first) {
        let first = null;
        try {
            first = Number(sessionStorage.getItem("kodarashi.firstPixelRatio")) || null;
            if (first === null) sessionStorage.setItem("kodarashi.firstPixelRatio", String(dpr));
        } catch {
            // no storage: the ratio this page started with
        }
        browserZoom.first = first ?? dpr;
    }
    return dpr / browserZoom.first;
}

// Zoomed in, the player asks for a larger game: it grows with the zoom from its size at 100 %
// until it fills the window, nearest-neighbour where that is between two whole numbers.
function zoomed(vw, vh, dpr, sizes, zoom) {
    if (zoom <= 1.01) return arrange(vw, vh, dpr, sizes);
    const wanted = arrange(vw * zoom, vh * zoom, dpr / zoom, sizes).scale * zoom;
    return arrange(vw, vh, dpr, sizes, (c) => {
        const scale = Math.floor(Math.min(c.fit, wanted) * kViewSide + 1e-6) / kViewSide;
        return scale > c.scale ? { ...c, scale } : c;
    });
}

export class Scaler {
    constructor({ splash, frmMain, controls, touchPad, hasTouch }) {
        this.splash = splash;
        this.frmMain = frmMain;
        this.controls = controls;
        this.touchPad = touchPad;
        this.hasTouch = hasTouch;
        this.shown = splash;
        this.layout = this.layout.bind(this);
    }

    // The controls' buttons as shown (a hidden one takes no room), and whether the pad counts: it
    // does on a touch screen from the title on, so the scale does not jump at the click.
    measure() {
        const buttons = [...this.controls.children].filter((b) => !b.hidden)
            .map((b) => ({ width: b.offsetWidth, height: b.offsetHeight }));
        return { buttons: buttons.length ? buttons : [{ width: 0, height: 0 }], touch: this.hasTouch };
    }

    // A scroll bar left by the last layout narrows the window it measures: once laid out without
    // it, the page measures again.
    layout() {
        const width = document.documentElement.clientWidth;
        this.place();
        if (document.documentElement.clientWidth !== width) this.place();
    }

    place() {
        const root = document.documentElement;
        const dpr = window.devicePixelRatio || 1;
        this.touchPad.hidden = !(this.shown === this.frmMain && this.hasTouch);
        const sizes = this.measure();
        const vw = root.clientWidth;
        const vh = window.innerHeight;
        const { arrangement, beside, side, scale } = zoomed(vw, vh, dpr, sizes, browserZoom(dpr));

        const px = scale / dpr;
        root.dataset.arrangement = arrangement;
        root.dataset.side = beside ? "beside" : "below";
        root.dataset.scale = String(Math.round(scale * 1e6) / 1e6);
        root.style.setProperty("--px", `${px}px`);
        // The pictures are laid out at their own size and scaled by a transform: so they are
        // drawn at exactly `scale` device pixels per pixel. Sized by layout instead, at ratios such
        // as 2.625 and 3, the browser drew a 448-pixel view 447 high and shifted its lower half.
        for (const [id, w, h] of kPictures) {
            const element = document.getElementById(id);
            if (!element) continue;
            element.style.width = `${w}px`;
            element.style.height = `${h}px`;
            element.style.transformOrigin = "0 0";
            element.style.transform = `scale(${px})`;
        }

        const [w, h] = this.shown === this.frmMain ? kPanes[arrangement] : kTitle;
        const paneWidth = Math.ceil(w * px);
        const paneHeight = Math.ceil(h * px);
        const at = (x, y, element) => {
            element.style.left = `${wholePixels(x, dpr)}px`;
            element.style.top = `${wholePixels(y, dpr)}px`;
        };
        const centre = (from, to, length) => Math.max(from, from + (to - from - length) / 2);
        const pad = (name) => this.touchPad.querySelector(`.touch-${name}`);
        // The pad's parts are placed in the window; the pad itself stays at its top left.
        if (this.touchPad.style.left !== "0px") at(0, 0, this.touchPad);
        if (!beside) {
            const top = centre(kMargin, vh - kMargin, paneHeight + kGap + side.height);
            at(centre(kMargin, vw - kMargin, paneWidth), top, this.shown);
            at(centre(kMargin, vw - kMargin, side.controls.width), top + paneHeight + kGap, this.controls);
            if (side.strip) {
                const stripTop = top + paneHeight + kGap + side.controls.height + kGap;
                const { arrows, talk } = kPad;
                at(kMargin, stripTop + side.strip - arrows.height, pad("arrows"));
                at(vw - kMargin - talk.width, stripTop + side.strip - talk.height, pad("talk"));
                at(vw - kMargin - kPad.enter.width, stripTop, pad("enter"));
            }
            return;
        }
        const from = kMargin + (side.left ? side.left + kGap : 0);
        const to = vw - kMargin - side.right - kGap;
        const top = centre(kMargin, vh - kMargin, Math.max(paneHeight, side.left ? 0 : side.height));
        if (!side.left) {
            // No pad: the controls stand just beside the pane, the two centred together.
            const left = centre(kMargin, vw - kMargin, paneWidth + kGap + side.controls.width);
            at(left, top, this.shown);
            at(left + paneWidth + kGap, top, this.controls);
            return;
        }
        at(centre(from, to, paneWidth), top, this.shown);
        at(vw - kMargin - side.right, kMargin, this.controls);
        const { arrows, talk, enter } = kPad;
        at(kMargin, vh - kMargin - arrows.height, pad("arrows"));
        at(kMargin, kMargin, pad("enter"));
        at(vw - kMargin - talk.width, vh - kMargin - talk.height, pad("talk"));
    }

    // Follows the window's size and its device pixel ratio (browser zoom, a move to another screen).
    watch() {
        window.addEventListener("resize", this.layout);
        const watchResolution = () => {
            const query = window.matchMedia(`(resolution: ${window.devicePixelRatio}dppx)`);
            query.addEventListener("change", () => {
                this.layout();
                watchResolution();
            }, { once: true });
        };
        watchResolution();
        this.layout();
    }
}
