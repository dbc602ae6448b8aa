// Fits the shown pane to the window: picks the arrangement and the scale, and places the pane, its
// controls and the touch pad on whole device pixels.
//
// The scale is counted in device pixels per game pixel. A whole number of them is used wherever it
// fills at least three quarters of the binding side (every picture pixel then the same square of
// device pixels); otherwise, as on a 1366x768 laptop where one device pixel fills half the height,
// the page takes the scale that fills the window and the pictures are drawn nearest-neighbour, so
// their blocks differ by at most one device pixel but never blur. Rounding a whole factor down
// there would leave the game at half the window, which is what the player came to get rid of.
//
// Three arrangements: the desktop window's 504x399 boxes with the controls and touch pad under the
// pane, the same with them beside it (landscape phones, wide windows), and the phone's column, as
// wide as the title pane (the view with the countdown beside it, the equipment, the log, the key
// help), used only where the desktop's boxes would bring the log's 13 game pixels under 12 CSS
// pixels. Below 360 CSS pixels of width the log may be smaller, when nothing else fits.

import { layout as windowLayout } from "./layout.js";

const kMargin = 8;  // CSS pixels around the pane
const kGap = 8;     // between the pane, the controls and the touch buttons
const kFill = 0.75;
const kLogFont = 13;     // the log's size in game pixels
const kReadable = 12;    // the least CSS pixels for the log's text
const size = ({ width, height }) => [width, height];
const kTitle = size(windowLayout.panes.FrmSplash);
const kPanes = { desktop: size(windowLayout.panes.FrmMain), phone: size(windowLayout.panes.phone) };
// The pictures the block rule is about, at their own size in game pixels.
const kPictures = [
    ["View", ...size(windowLayout.boxes.FrmMain.View)],
    ["TitlePicture", ...size(windowLayout.boxes.FrmSplash.TitlePicture)],
];
const kViewSide = windowLayout.boxes.FrmMain.View.width;

// A whole number of CSS pixels near `at` that is also a whole number of device pixels: browsers
// snap a box's painting to whole CSS pixels, so a pane placed between two would shift its pixels.
function wholePixels(at, dpr) {
    for (let n = Math.round(at); n < Math.round(at) + 64; ++n) {
        // The ratio may come as a float's 1.100000023841858.
        if (Math.abs(n * dpr - Math.round(n * dpr)) < 1e-3) return n;
    }
    return Math.round(at);
}

// Device pixels per game pixel for a fit of `fit` device pixels: a whole number where it fills
// kFill of the window (`fill` gives the part of the binding side a scale fills) and keeps the log
// as readable as the fit would, else the fit cut to 224ths, so the view is whole device pixels.
export function chooseScale(fit, fill, dpr) {
    const whole = Math.floor(fit + 1e-9);
    const exact = Math.max(1 / kViewSide, Math.floor(fit * kViewSide + 1e-6) / kViewSide);
    const readable = (scale) => (kLogFont * scale) / dpr >= kReadable - 1e-6;
    if (whole >= 1 && fill(whole) >= kFill - 1e-9 && (readable(whole) || !readable(exact))) return whole;
    return exact;
}

// The side of the pane that holds the controls and, on a touch screen, the pad: under the pane the
// controls stand in a row, beside it in a column.
function sideOf(sizes, beside) {
    const { buttons, pad } = sizes;
    const row = {
        width: buttons.reduce((sum, b) => sum + b.width, 0) + kGap * (buttons.length - 1),
        height: Math.max(...buttons.map((b) => b.height)),
    };
    const column = {
        width: Math.max(...buttons.map((b) => b.width)),
        height: buttons.reduce((sum, b) => sum + b.height, 0) + kGap * (buttons.length - 1),
    };
    const controls = beside ? column : row;
    return {
        controls,
        width: Math.max(controls.width, pad.width),
        height: controls.height + (pad.height ? pad.height + kGap : 0),
    };
}

// The best scale of one arrangement: the pane (and the title, at the same scale) with the
// controls and pad under it or beside it, in a window of vw x vh CSS pixels. With `tall`, only the
// width counts: the page may then scroll up and down, never sideways.
function fitOf(arrangement, beside, vw, vh, dpr, sizes, tall = false) {
    const [w, h] = kPanes[arrangement];
    const side = sideOf(sizes, beside);
    const width = vw - 2 * kMargin - (beside ? side.width + kGap : 0);
    const height = vh - 2 * kMargin - (beside ? 0 : side.height + kGap);
    const fitOne = ([pw, ph]) => Math.min((width * dpr) / pw, tall ? Infinity : (height * dpr) / ph);
    const fit = Math.min(fitOne([w, h]), fitOne(kTitle));
    if (fit <= 0 || (beside && side.height > vh - 2 * kMargin)) return null;
    const fill = (scale) => Math.max((scale * w) / (vw * dpr), (scale * h) / (vh * dpr));
    return { arrangement, beside, side, fit, scale: chooseScale(fit, fill, dpr) };
}

// The arrangement and scale for a window: the desktop's boxes wherever they keep the log readable
// (at the larger scale of the two sides), else the phone's column.
export function arrange(vw, vh, dpr, sizes) {
    const readable = (c) => c && (kLogFont * c.scale) / dpr >= kReadable - 1e-6;
    const desktop = [fitOf("desktop", false, vw, vh, dpr, sizes), fitOf("desktop", true, vw, vh, dpr, sizes)]
        .filter((c) => c && c.scale >= 1)
        .sort((a, b) => b.scale - a.scale || b.fit - a.fit);
    const chosen = desktop.find(readable);
    if (chosen) return chosen;
    const phone = fitOf("phone", false, vw, vh, dpr, sizes);
    // A window too short for the phone's column and pad at a readable size (320x480) keeps the
    // log readable and lets the page scroll down to the pad.
    const phoneTall = fitOf("phone", false, vw, vh, dpr, sizes, true);
    const choices = [...desktop, phone].filter(Boolean).sort((a, b) => b.scale - a.scale);
    return [phone, phoneTall, ...choices].find(readable) ?? choices[0] ?? fitOf("desktop", false, 1e6, 1e6, 1, sizes);
}

// The browser's zoom, as the device pixel ratio's change since the tab first opened the page (the
// tab's first ratio is kept for its reloads). Moving the window to a finer screen counts as zoom
// too, which at most makes the game fill the window.
function browserZoom(dpr) {
    let first = null;
    try {
        first = Number(sessionStorage.getItem("kodarashi.firstPixelRatio")) || null;
        if (first === null) sessionStorage.setItem("kodarashi.firstPixelRatio", String(dpr));
    } catch {
        // no storage: the ratio this page started with
    }
    browserZoom.first ??= first ?? dpr;
    return dpr / browserZoom.first;
}

// Zoomed in, the player asks for a larger game: it grows with the zoom from its size at 100 %
// until it fills the window, nearest-neighbour where that is between two whole numbers.
function zoomed(chosen, vw, vh, dpr, sizes, zoom) {
    if (zoom <= 1.01) return chosen;
    const unzoomed = arrange(vw * zoom, vh * zoom, dpr / zoom, sizes);
    const wanted = Math.min(chosen.fit, unzoomed.scale * zoom);
    if (wanted <= chosen.scale) return chosen;
    return { ...chosen, scale: Math.floor(wanted * kViewSide + 1e-6) / kViewSide };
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

    // The controls' buttons and the pad, measured with the pad shown when the game would show it,
    // so the scale does not jump at the click.
    measure() {
        const buttons = [...this.controls.children].map((b) => ({ width: b.offsetWidth, height: b.offsetHeight }));
        const hidden = this.touchPad.hidden;
        this.touchPad.hidden = !this.hasTouch;
        const pad = { width: this.touchPad.offsetWidth, height: this.touchPad.offsetHeight };
        this.touchPad.hidden = hidden;
        return { buttons: buttons.length ? buttons : [{ width: 0, height: 0 }], pad };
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
        const { arrangement, beside, side, scale } = zoomed(arrange(vw, vh, dpr, sizes), vw, vh, dpr, sizes, browserZoom(dpr));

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
        const paneWidth = w * px;
        const groupWidth = paneWidth + (beside ? kGap + side.width : 0);
        const left = wholePixels(Math.max(kMargin, (vw - groupWidth) / 2), dpr);
        const top = wholePixels(kMargin, dpr);
        this.shown.style.left = `${left}px`;
        this.shown.style.top = `${top}px`;
        const sideLeft = beside ? left + Math.ceil(paneWidth) + kGap : left;
        const sideTop = beside ? top : top + h * px + kGap;
        this.controls.style.left = `${sideLeft}px`;
        this.controls.style.top = `${sideTop}px`;
        this.touchPad.style.left = `${sideLeft}px`;
        this.touchPad.style.top = `${sideTop + side.controls.height + kGap}px`;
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
