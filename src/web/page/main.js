// Starts the page: the title pane at once, then the game's module, its tunes, pictures and sound,
// and the events the two desktop windows handle. boot.js holds the page's copies of the files
// and keeps the title's click; whatever fails here is said on the page by it. The build bundles
// this module and those it imports into the page.
import createKodarashi from "./kodarashi.js";
import { GamePane } from "./game_pane.js";
import { listenForGamepads } from "./gamepad.js";
import { buildTouchPad, listenForKeys } from "./keys.js";
import { layout as windowLayout } from "./layout.js";
import { Scaler } from "./scale.js";
import { Sound } from "./sound.js";

const splash = document.getElementById("FrmSplash");
const frmMain = document.getElementById("FrmMain");
const controls = document.getElementById("Controls");
const touchPad = document.getElementById("TouchPad");
const soundButton = document.getElementById("SoundButton");
const boot = globalThis.kodarashiBoot;
// Without boot.js (damaged, or held back) report.js says so once the page has arrived.
if (!boot) throw new Error("boot.js did not run");
boot.begun = true;

// The start's steps on the page's timeline, for the benchmark's profile of where the time goes.
const mark = (step) => performance.mark?.(`kodarashi: ${step}`);

// The time runs on under the help: it stands where it hides least of the view and the countdown,
// at the window's top or bottom, or down its left or right side.
function placeHelp(panel) {
    const keep = ["View", "LblTime"].map((id) => document.getElementById(id).getBoundingClientRect());
    const covered = (r) => keep.reduce((sum, k) =>
        sum + Math.max(0, Math.min(r.right, k.right) - Math.max(r.left, k.left)) *
            Math.max(0, Math.min(r.bottom, k.bottom) - Math.max(r.top, k.top)), 0);
    const [vw, vh] = [window.innerWidth, window.innerHeight];
    const margin = 8;
    const places = [["top", vw], ["bottom", vw], ["left", vw / 2], ["right", vw / 2]].map(([side, room]) => {
        panel.style.width = `${Math.min(560, room - 2 * margin)}px`;
        const { width, height } = panel.getBoundingClientRect();
        const left = side === "right" ? vw - margin - width : side === "left" ? margin : (vw - width) / 2;
        const top = side === "bottom" ? vh - margin - height : margin;
        return { width, left, top, covers: covered({ left, top, right: left + width, bottom: top + height }) };
    });
    const best = places.reduce((a, b) => (b.covers < a.covers ? b : a));
    Object.assign(panel.style, { width: `${best.width}px`, left: `${best.left}px`, top: `${best.top}px` });
}

// The short "how to play": one button or F1 away, out of the page while closed.
function startHelp() {
    const button = document.getElementById("HelpButton");
    const panel = document.getElementById("Help");
    const close = document.getElementById("HelpClose");
    const setOpen = (open) => {
        panel.hidden = !open;
        button.setAttribute("aria-expanded", open ? "true" : "false");
        if (open) placeHelp(panel);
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

// Fullscreen, where the browser offers it and the page is not already so (an installed app that
// opens fullscreen): the game is laid out again, centred, at the screen's size. The browser's own
// Escape leaves it too.
function startFullscreen() {
    const button = document.getElementById("FullscreenButton");
    const installed = window.matchMedia("(display-mode: fullscreen)").matches && !document.fullscreenElement;
    button.hidden = !document.fullscreenEnabled || installed;
    const show = () => {
        const on = Boolean(document.fullscreenElement);
        button.textContent = on ? "Leave fullscreen" : "Fullscreen";
        button.setAttribute("aria-pressed", on ? "true" : "false");
    };
    button.addEventListener("click", () => {
        const change = document.fullscreenElement ? document.exitFullscreen() : document.documentElement.requestFullscreen();
        // Refused (no gesture the browser counts, a policy): the button stays as it was.
        Promise.resolve(change).catch(() => {}).finally(show);
        button.blur();
    });
    document.addEventListener("fullscreenchange", () => {
        show();
        layout();
    });
    show();
}

const hasTouch = navigator.maxTouchPoints > 0 || window.matchMedia("(any-pointer: coarse)").matches;

buildTouchPad(touchPad);
startFullscreen();
const scaler = new Scaler({ splash, frmMain, controls, touchPad, hasTouch });
scaler.watch();
const layout = scaler.layout;
// The title's click shows one pane and removes the other in one go: laid out once, after both.
let layoutAsked = false;
function layoutSoon() {
    if (layoutAsked) return;
    layoutAsked = true;
    queueMicrotask(() => {
        layoutAsked = false;
        layout();
    });
}
startHelp();

// --- the site's files ---

// How long the title stands unclicked, its pictures in, before the game pane's faces load anyway;
// the sound and the offline copy wait as long again after the faces.
const kTitleMomentMs = 300;

function list(value) {
    return Array.isArray(value) ? value : [];
}

function sheetOf(sheet) {
    if (!sheet || typeof sheet.file !== "string") return null;
    const whole = (n) => Number.isInteger(n) && n > 0;
    return whole(sheet.size) && whole(sheet.columns) ? sheet : null;
}

// What boot.js asked for: the site's list (null when it is missing or unreadable), its tunes,
// and the picture sheet's image when the list names one.
async function siteFiles() {
    const early = await boot.files;
    const site = early.site && typeof early.site === "object" ? early.site : {};
    const tunes = early.tunes.map(async ([name, bytes]) => {
        const buffer = await bytes;
        return [name, buffer ? new Uint8Array(buffer) : null];
    });
    return {
        tunes: Promise.all(tunes),
        pictures: list(site.pictures),
        sheet: sheetOf(site.pictureSheet),
        sheetImage: early.sheet,
        soundfont: site.soundfont || null,
        synthesizer: typeof site.synthesizer === "string" ? site.synthesizer : null,
    };
}

// A picture as the view draws it: an image, and where in it the picture's pixels lie.
function loadPicture(file) {
    return boot.image(`pictures/${file}.gif`).then((image) =>
        image ? { image, x: 0, y: 0, width: image.naturalWidth, height: image.naturalHeight } : null);
}

// The view's pictures from the one sheet that holds them all (one request, one decode); a picture
// the sheet lacks, or a site without one, loads from its own GIF.
function loadPictures(site) {
    const loads = new Map();
    const sheet = site.sheet;
    if (sheet) {
        // A sheet that is missing, late or damaged gives the single pictures.
        const decoded = site.sheetImage ?? boot.image(sheet.file);
        list(sheet.pictures).forEach((name, i) => {
            if (typeof name !== "string" || loads.has(name)) return;
            const x = (i % sheet.columns) * sheet.size;
            const y = Math.floor(i / sheet.columns) * sheet.size;
            loads.set(name, decoded.then((sheetImage) => {
                const inside = sheetImage && x + sheet.size <= sheetImage.naturalWidth && y + sheet.size <= sheetImage.naturalHeight;
                return inside ? { image: sheetImage, x, y, width: sheet.size, height: sheet.size } : loadPicture(name);
            }));
        });
    }
    for (const name of site.pictures) if (!loads.has(name)) loads.set(name, loadPicture(name));
    return loads;
}

// The title pane is the page's first paint: its picture and caption font on screen for a frame
// before the module's start holds the main thread (the page's first frames come slowly; a hidden
// page paints none, hence the timeout): a timer set in the frame's callback runs once it is drawn.
// The module's program, the site's list of files, its tunes and its picture sheet are in the page
// already; they are unpacked as this waits.
async function titleShown() {
    const image = document.getElementById("TitlePicture");
    await boot.within(Promise.all([image.decode().catch(() => {}), document.fonts.ready]), null, 1000);
    await new Promise((resolve) => {
        requestAnimationFrame(() => setTimeout(resolve, 0));
        setTimeout(resolve, 200);
    });
}

// The module's code comes from the bytes boot.js fetched and checked, not from a fetch of its own.
// It compiles off the main thread while the title paints; only its unpacking runs here.
const program = boot.wasm.then((bytes) => {
    if (!bytes) return null;
    mark("program unpacked");
    return WebAssembly.compile(bytes).then((module) => {
        mark("program compiled");
        return module;
    });
}).catch(() => null);
function instantiateWasm(imports, receive) {
    program
        .then((module) => {
            if (!module) throw new Error("no program");
            return WebAssembly.instantiate(module, imports).then((instance) => receive(instance, module));
        })
        .catch(() => boot.fail("its program did not load"));
    return {};
}

// The site's list, tunes and picture sheet unpack and decode beside the program.
const siteLoading = siteFiles();
await titleShown();
mark("title shown");
const sound = new Sound(boot);
const modulePromise = createKodarashi({ kodarashiSound: sound, instantiateWasm });
const site = await siteLoading;
const pictureLoads = loadPictures(site);
// The soundfont (half a megabyte) and the synthesizer wait until the game can take its first
// click and the game pane's faces are in, so they never hold up what that click shows.
let soundMayLoad;
sound.useSynthesizer(site.synthesizer);
sound.useSoundfont(site.soundfont, new Promise((resolve) => {
    soundMayLoad = resolve;
}));
const [m, tunes] = await Promise.all([modulePromise, site.tunes]);
mark("module and tunes in");

// The tunes go on the module's shelf, in the folder its play commands name.
for (const [name, bytes] of tunes) {
    if (!bytes || name.includes("/")) continue;
    const namePtr = m._malloc(name.length + 1);
    for (let i = 0; i < name.length; ++i) m.HEAPU8[namePtr + i] = name.charCodeAt(i) & 0xff;
    m.HEAPU8[namePtr + name.length] = 0;
    const dataPtr = m._malloc(bytes.length);
    m.HEAPU8.set(bytes, dataPtr);
    m._kd_add_file(namePtr, dataPtr, bytes.length);
    m._free(dataPtr);
    m._free(namePtr);
}

m._kd_init();
sound.useSettings(JSON.parse(m.UTF8ToString(m._kd_synth_settings())));
sound.onNoSound = () => m._kd_no_sound();
if (!sound.available) m._kd_no_sound();

const pictures = new Array(m._kd_picture_count()).fill(null);
const pane = new GamePane(m, pictures);
m.kodarashiPane = pane;
const picturesLoaded = Promise.all(
    pictures.map((_, id) => {
        const name = m.UTF8ToString(m._kd_picture_file(id));
        return (pictureLoads.get(name) ?? loadPicture(name)).then((picture) => {
            pictures[id] = picture;
        });
    }),
).then(() => {
    mark("pictures decoded");
    pane.paintView();
});

// The title window's load: the title tune is asked for (it sounds from the first gesture on).
m._kd_title_load();

// What comes after the game's first frame, unless the title stands unclicked a while: on a slow
// phone, the faces' unpacking, the soundfont's check and the offline copy's start each held up the
// frame of a quick click.
let firstFrameShown;
const firstFrame = new Promise((resolve) => {
    firstFrameShown = resolve;
});
const firstFrameOr = (ms) => Promise.race([firstFrame, new Promise((resolve) => setTimeout(resolve, ms))]);

// The game pane's faces load after its pictures, and after the first frame or a moment of the
// title (they are then in well before most players click). Each joins the page's fonts only once
// it has loaded whole, so the game pane's text is never blank: until then it shows in the stand-in
// face.
const gameFontsLoaded = picturesLoaded.then(() => firstFrameOr(kTitleMomentMs)).then(() => Promise.allSettled(windowLayout.gameFaces.map(async ({ family, file, weight }) => {
    const bytes = await boot.bytes(file);
    if (!bytes) return;
    const face = new FontFace(family, bytes, { weight });
    await face.load();
    document.fonts.add(face);
})));

// --- events ---

let started = false;

function gesture() {
    if (sound.on) sound.gesture();
}

// The panes as the core's title click steps through them (the order is the core's).
const panes = {
    FrmSplash: splash,
    FrmMain: frmMain
};
m.kodarashiWindows = {
    hide: (name) => {
        panes[name].hidden = true;
    },
    load: (name) => {
        if (name !== 'FrmMain') return;
        scaler.shown = frmMain;
        pane.onShow = layoutSoon;
        pane.load();
    },
    show: (name) => {
        if (name === 'FrmMain')
            pane.showWindow();
        else
            panes[name].hidden = false;
    },
    unload: (name) => {
        panes[name].remove();
        layoutSoon();
    },
};

function titleClick() {
    if (started) return;
    started = true;
    mark("title click");
    gesture();
    m._kd_title_click();
    mark("title click done");
    picturesLoaded.then(() => requestAnimationFrame(() => setTimeout(firstFrameShown, 0)));
}

listenForKeys({
    touchPad,
    started: () => started,
    gesture,
    takes: (kind, value, chord) => m._kd_key_code(kind, value, chord ? 1 : 0) >= 0,
    press: (kind, value, chord) => pane.press(kind, value, chord),
});

listenForGamepads({
    read: (buttons, x, y, now) => {
        if (m._kd_controller(buttons, x, y, now, started ? 1 : 0) & 1) titleClick();
    },
    connected: () => {
        document.getElementById("HelpController").hidden = false;
    },
});

window.addEventListener("pointerdown", gesture, { capture: true });

function showSoundButton() {
    soundButton.textContent = sound.on ? "Sound: on" : "Sound: off";
    soundButton.setAttribute("aria-pressed", sound.on ? "true" : "false");
    soundButton.disabled = !sound.available;
    if (!sound.available) soundButton.textContent = "Sound: none";
    else if (sound.on && sound.held) soundButton.textContent = "Sound: held back (click)";
}
// Held back by the browser, a click asks again rather than muting; the press itself may have let
// the sound run by the time the click comes.
let pressedWhileHeld = false;
soundButton.addEventListener("pointerdown", () => {
    pressedWhileHeld = sound.held;
});
soundButton.addEventListener("click", () => {
    const held = pressedWhileHeld || sound.held;
    pressedWhileHeld = false;
    if (sound.on && held) {
        sound.gesture();
        soundButton.blur();
        return;
    }
    sound.setOn(!sound.on);
    if (sound.on) sound.gesture();
    if (sound.on) offline?.keepSound();
    showSoundButton();
    // The button never keeps the keyboard: Enter and the space bar are the game's.
    soundButton.blur();
});
const showNoSound = sound.onNoSound;
sound.onNoSound = () => {
    showNoSound();
    showSoundButton();
};
sound.onStateChange = showSoundButton;
showSoundButton();

// Closing the page is closing the game window: its unload, then its release.
let unloaded = false;
window.addEventListener("pagehide", () => {
    if (!started || unloaded) return;
    unloaded = true;
    pane.stopTimers();
    m._kd_unload();
});
// Back to a page whose game window was closed: a fresh start, as opening the game again would be.
window.addEventListener("pageshow", (event) => {
    if (event.persisted && unloaded) location.reload();
});

// Read-only, for tests and tools: what the game's record and controls hold.
globalThis.kodarashi = {
    // The game can paint its first frame (its text in the stand-in face until `fonts`).
    ready: picturesLoaded,
    fonts: gameFontsLoaded,
    started: () => started,
    state() {
        const rows = [];
        for (let r = 0; r < windowLayout.view.mapRows; ++r) rows.push(m.UTF8ToString(m._kd_map_row(r)));
        return {
            map: rows,
            playerX: m._kd_player_x(),
            playerY: m._kd_player_y(),
            facing: m._kd_facing(),
            hasScroll: m._kd_has_scroll(),
            currentTune: m.UTF8ToString(m._kd_current_tune()),
            mciCommand: m.UTF8ToString(m._kd_mci_command()),
            mciResult: m.UTF8ToString(m._kd_mci_result()),
            mciLog: m.UTF8ToString(m._kd_mci_log()).split('\n').filter((line) => line).map((line) => line.split('\t')),
            log: m.UTF8ToString(m._kd_log_text()),
            sound: sound.state,
            sounding: sound.sounding,
            synth: sound.applied,
        };
    },
};
// The site is kept for offline play once the game has what its first frames need, so the copy
// never competes with them on a slow network.
// Its code is fetched only then too: one request less among the first frame's.
// Both wait, too, for the game's first frame, or for a title that has stood a while unclicked.
let offline = null;
gameFontsLoaded.then(() => firstFrameOr(kTitleMomentMs)).then(() => {
    soundMayLoad();
    import("./offline.js").then((module) => {
        offline = module;
        offline.startOffline(() => sound.on && sound.available);
    }, () => {});
});
if (boot.ready(titleClick)) {
    mark("clicks taken");
    document.documentElement.dataset.ready = "true";
}
