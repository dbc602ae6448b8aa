// The page's synthesizer: FluidSynth in WebAssembly playing the tunes the game's media layer hands it.
//
// The game's WebMci has parsed and checked each command already; this keeps what the desktop's
// FluidMci keeps: one synthesizer per sounding tune, a tune played once through, "stop" silences
// it, one tune at a time (a play fades whatever else sounds). The synthesizer's settings, what
// "play" of a tune still sounding does and whether a play fades the others, come from the game's
// module (useSettings), the same values the desktop's FluidSynth takes. A browser makes
// sound only after a gesture, so commands wait until the page's first key or tap, and are then
// played in order. Outside a secure context (plain http on a home network) there is no
// AudioWorklet: FluidSynth then runs on the main thread behind a script processor node.

const kStorageKey = "kodarashi.sound";

// The synthesizer's scripts are not modules: they are added to the page when first needed, checked
// against the build's digest.
function loadScript(src, integrity) {
    return new Promise((resolve, reject) => {
        const script = document.createElement("script");
        script.src = src;
        script.integrity = integrity;
        script.async = false;
        script.onload = () => resolve();
        script.onerror = () => reject(new Error(`cannot load ${src}`));
        document.head.append(script);
    });
}

export function storedSoundOn() {
    try {
        return window.localStorage.getItem(kStorageKey) !== "off";
    } catch {
        return true;  // storage refused (a private window): sound on, not remembered
    }
}

function storeSoundOn(on) {
    try {
        window.localStorage.setItem(kStorageKey, on ? "on" : "off");
    } catch {
        // not remembered; the button still works for this visit
    }
}

// A fetch or script that failed: worth one more try later, unlike a soundfont the synthesizer refuses.
class Unreachable extends Error {}

export class Sound {
    // `files` fetches the site's files within a time limit and checks them (boot.js).
    constructor(files) {
        this.files = files;
        this.retried = false;
        this.heldBack = false;
        this.state = "waiting";  // waiting -> loading -> ready; loading -> retry -> loading once; or none
        this.pending = [];
        this.tunes = new Map();  // key -> { synth, node, gain, stopped }
        this.on = storedSoundOn();
        this.onNoSound = () => {};
        // Called when the audio context is held suspended after a gesture, or runs again.
        this.onStateChange = () => {};
        this.context = null;
        this.master = null;
        this.soundfontBytes = null;
        this.synthesizerFile = null;
        this.fetchSoundfont = () => Promise.resolve(null);
        this.after = Promise.resolve();
        this.engine = null;
        this.worklet = false;
        this.settings = null;
        // What the last synthesizer was given, for the page's readers.
        this.applied = null;
    }

    // The module's synthesizer settings (kd_synth_settings), before the first gesture.
    useSettings(settings) {
        this.settings = settings;
    }

    // The synthesizer's script as the site names it (its version in its name), before the
    // soundfont: null, and there is no sound.
    useSynthesizer(file) {
        this.synthesizerFile = file;
    }

    // The site's soundfont address, or null when the site has none. Nothing of the sound loads
    // before `after` settles (the game's first frame and its faces come first); the soundfont is
    // fetched then if the sound is on, else at the gesture that turns it on.
    useSoundfont(url, after = Promise.resolve()) {
        if (!url || !this.synthesizerFile) {
            this.state = "none";
            return;
        }
        this.after = this.files.within(after);
        let fetching = null;
        this.fetchSoundfont = () => {
            fetching ??= this.after.then(() => this.files.bytes(url)).then((bytes) => {
                if (!bytes) fetching = null;  // the next try asks again
                return bytes;
            });
            return fetching;
        };
        this.after.then(() => {
            if (this.on) this.fetchSoundfont();
        });
    }

    get available() {
        return this.state !== "none";
    }

    // The tunes sounding or about to, not fading: their identities, for the page's readers.
    get sounding() {
        return [...this.tunes.keys()];
    }

    // The browser holds the audio back (a resume that never settled, or was refused): shown as
    // such, and the next gesture asks again.
    get held() {
        return this.heldBack && this.state !== "none" && this.context.state !== "running";
    }

    // Asks the context to run; one still not running once its resume has settled, or after the
    // time limit, is held back, until it runs.
    resume() {
        this.files.within(this.context.resume().then(() => true), false).then(() => {
            if (this.context.state === "running") return;
            this.heldBack = true;
            this.onStateChange();
        });
    }

    // From the game's media layer: the tune's identity and its whole, checked file.
    play(key, bytes) {
        if (this.state === "none") return;
        if (this.state !== "ready") {
            this.pending.push(() => this.start(key, bytes));
            return;
        }
        this.start(key, bytes);
    }

    // Every place the named tune may be; stopping one that is not sounding does nothing.
    stop(keys) {
        if (this.state === "none") return;
        if (this.state !== "ready") {
            this.pending.push(() => this.silence(keys));
            return;
        }
        this.silence(keys);
    }

    // Muted and unmuted over the stop's fade: a gain stepped at one sample clicks.
    setOn(on) {
        this.on = on;
        storeSoundOn(on);
        if (!this.master) return;
        const now = this.context.currentTime;
        const gain = this.master.gain;
        gain.cancelScheduledValues(now);
        gain.setValueAtTime(gain.value, now);
        gain.linearRampToValueAtTime(on ? 1 : 0, now + this.settings.stopFadeMs / 1000);
    }

    // The page's first key or tap (or any later one, which resumes a suspended context).
    gesture() {
        if (this.state === "none") return;
        if (this.context) {
            if (this.context.state !== "running" && this.context.state !== "closed") this.resume();
            if (this.state === "retry") this.startLoading();
            return;
        }
        const Context = window.AudioContext || window.webkitAudioContext;
        if (!Context) {
            this.giveUp();
            return;
        }
        // At the desktop's rate where the browser takes one (a resampling browser mixes it to the
        // device's), so both editions synthesize the same samples; else at the device's own.
        for (const options of [this.settings && { sampleRate: this.settings.sampleRate }, {}].filter(Boolean)) {
            try {
                this.context = new Context(options);
                break;
            } catch {
                // the next choice
            }
        }
        if (!this.context) {
            this.giveUp();
            return;
        }
        this.context.addEventListener("statechange", () => {
            if (this.context.state === "running") this.heldBack = false;
            this.onStateChange();
        });
        this.resume();
        this.master = this.context.createGain();
        this.master.gain.value = this.on ? 1 : 0;
        this.master.connect(this.context.destination);
        this.worklet = Boolean(this.context.audioWorklet);
        this.startLoading();
    }

    // A soundfont or script that could not be had is asked for once more, at the next gesture.
    startLoading() {
        this.state = "loading";
        this.load().catch((error) => {
            if (this.state !== "loading") return;
            if (error instanceof Unreachable && !this.retried) {
                this.retried = true;
                this.state = "retry";
            } else {
                this.giveUp();
            }
        });
    }

    // The synthesizer's engine: in the audio rendering thread (an AudioWorklet, the page holding a
    // proxy), or on the main thread where there is no worklet. A worklet's module cannot be given
    // a digest, so each is fetched and checked first, and added only if it is the build's.
    loadEngine() {
        const script = (path) => loadScript(path, this.files.digest(path));
        if (this.engine) return this.engine;
        const lib = this.synthesizerFile;
        const proxy = "sound/js-synthesizer.min.js";
        // Each file first fetched and checked (its time limit counted from its last bytes), then
        // taken from the browser's cache within the limit.
        const checked = async (path, take) => {
            if (!(await this.files.bytes(path))) throw new Unreachable(`${path} could not be had`);
            if (!(await this.files.within(take(path).then(() => true), false))) throw new Unreachable(`${path} was not taken`);
        };
        const worklet = (path) => checked(path, (p) => this.context.audioWorklet.addModule(p));
        const page = (path) => checked(path, script);
        const loading = (this.worklet
            ? Promise.all([worklet(lib).then(() => worklet("sound/js-synthesizer.worklet.min.js")), page(proxy)])
            : page(lib).then(() => page(proxy)).then(() => this.files.within(window.JSSynth.waitForReady().then(() => true), false))
                .then((ready) => {
                    if (!ready) throw new Unreachable("the synthesizer did not start");
                }))
            .then(() => true, () => false);
        this.engine = loading.then((done) => {
            if (!done) {
                this.engine = null;
                throw new Unreachable("no synthesizer");
            }
        });
        return this.engine;
    }

    async load() {
        await this.after;
        const [bytes] = await Promise.all([this.fetchSoundfont(), this.loadEngine()]);
        if (!bytes) throw new Unreachable("no soundfont");
        this.JSSynth = window.JSSynth;
        // FluidSynth on the main thread would write its notes to the console.
        if (!this.worklet) this.JSSynth.disableLogging();
        // The synthesizer works only while the context runs: a context the browser holds back
        // is waited for (the button says so, and a click asks again).
        if (this.context.state !== "running") {
            await new Promise((resolve) => {
                const check = () => {
                    if (this.context.state !== "running") return;
                    this.context.removeEventListener("statechange", check);
                    resolve();
                };
                this.context.addEventListener("statechange", check);
                check();
            });
        }
        // One trial load: a soundfont the synthesizer refuses, or one it has not taken within the
        // time limit, means no sound at all.
        const trial = this.newSynth();
        try {
            const loaded = await this.files.within(trial.synth.loadSFont(bytes.slice(0)).then(() => true), false);
            if (!loaded) throw new Error("the soundfont was not taken");
        } finally {
            trial.node.disconnect();
            trial.synth.close();
        }
        this.soundfontBytes = bytes;
        this.state = "ready";
        const pending = this.pending;
        this.pending = [];
        for (const command of pending) command();
    }

    giveUp() {
        if (this.state === "none") return;
        this.state = "none";
        this.pending = [];
        for (const key of [...this.tunes.keys()]) this.silence([key]);
        this.onNoSound();
    }

    // One synthesizer and its node, with the desktop's settings.
    newSynth() {
        const s = this.settings;
        const settings = {
            initialGain: s.gain,
            polyphony: s.polyphony,
            reverbActive: s.reverbActive,
            reverbRoomSize: s.reverbRoomSize,
            reverbDamp: s.reverbDamp,
            reverbLevel: s.reverbLevel,
            chorusActive: s.chorusActive,
        };
        let synth;
        let node;
        if (this.worklet) {
            synth = new this.JSSynth.AudioWorkletNodeSynthesizer();
            synth.init(this.context.sampleRate);
            node = synth.createAudioNode(this.context, settings);
        } else {
            synth = new this.JSSynth.Synthesizer();
            synth.init(this.context.sampleRate, settings);
            // 2048 frames: short enough that a stop is heard at once, long enough not to crackle.
            node = synth.createAudioNode(this.context, 2048);
        }
        synth.setInterpolation(s.interpolation);
        this.applied = { ...settings, interpolation: s.interpolation, sampleRate: this.context.sampleRate };
        return { synth, node };
    }

    start(key, bytes) {
        const same = this.tunes.get(key);
        if (same && !same.stopped) {
            if (this.settings.playWhileSoundingGoesOn) return;
            this.silence([key]);
        }
        // One tune at a time: every other one fades out as its stop would. The game stops only the
        // tune it names, and one it did not think of as sounding (the lament, when the game is won
        // within its length) would sound on under this one.
        if (this.settings.oneTuneAtATime) this.silence(this.sounding);
        const { synth, node } = this.newSynth();
        const gain = this.context.createGain();
        const tune = { synth, node, gain, stopped: false };
        this.tunes.set(key, tune);
        const buffer = bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength);
        (async () => {
            await synth.loadSFont(this.soundfontBytes.slice(0));
            await synth.addSMFDataToPlayer(buffer);
            if (tune.stopped) return;
            node.connect(gain);
            gain.connect(this.master);
            await synth.playPlayer();
            await synth.waitForPlayerStopped();
            await synth.waitForVoicesStopped();
            // Played once through: gone, so a later "play" starts it afresh.
            if (this.tunes.get(key) === tune) this.tunes.delete(key);
            this.release(tune);
        })().catch(() => {
            if (this.tunes.get(key) === tune) this.tunes.delete(key);
            this.release(tune);
        });
    }

    silence(keys) {
        for (const key of keys) {
            const tune = this.tunes.get(key);
            if (!tune) continue;
            this.tunes.delete(key);
            this.release(tune);
        }
    }

    // Faded out over the stop's few milliseconds (cut off at a sample, it would click), then out
    // of the graph, and the synthesizer goes.
    release(tune) {
        if (tune.stopped) return;
        tune.stopped = true;
        const fadeMs = this.settings.stopFadeMs;
        const now = this.context.currentTime;
        const gain = tune.gain.gain;
        gain.cancelScheduledValues(now);
        gain.setValueAtTime(gain.value, now);
        gain.linearRampToValueAtTime(0, now + fadeMs / 1000);
        // A render quantum or two after the ramp has reached nothing.
        setTimeout(() => {
            tune.gain.disconnect();
            tune.node.disconnect();
            try {
                tune.synth.stopPlayer();
                tune.synth.close();
            } catch {
                // already closed
            }
        }, fadeMs + 20);
    }
}
