// The page's synthesizer: FluidSynth in WebAssembly playing the tunes the game's media layer hands it.
//
// The game's WebMci has parsed and checked each command already; this keeps what the desktop's
// FluidMci keeps: one synthesizer per sounding tune, a tune played once through, "play" of a tune
// still sounding lets it go on, "stop" silences it at once. A browser makes sound only after a
// gesture, so commands wait until the page's first key or tap, and are then played in order.

const kStorageKey = "kodarashi.sound";

// The two scripts of the synthesizer are not modules: they are added to the page when first needed.
function loadScript(src) {
    return new Promise((resolve, reject) => {
        const script = document.createElement("script");
        script.src = src;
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

export class Sound {
    constructor() {
        this.state = "waiting";  // waiting -> loading -> ready, or none
        this.pending = [];
        this.tunes = new Map();  // key -> { synth, node, gain, stopped }
        this.on = storedSoundOn();
        this.onNoSound = () => {};
        this.context = null;
        this.master = null;
        this.soundfontBytes = null;
        this.fetchSoundfont = () => Promise.resolve(null);
    }

    // The site's soundfont address, or null when the site has none. It is fetched once `after`
    // settles (the pictures: the game's first frame comes first), or at the first gesture.
    useSoundfont(url, after = Promise.resolve()) {
        if (!url) {
            this.state = "none";
            return;
        }
        let fetching = null;
        this.fetchSoundfont = () => {
            fetching ??= fetch(url).then((r) => (r.ok ? r.arrayBuffer() : null)).catch(() => null);
            return fetching;
        };
        after.then(this.fetchSoundfont, this.fetchSoundfont);
    }

    get available() {
        return this.state !== "none";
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

    setOn(on) {
        this.on = on;
        storeSoundOn(on);
        if (this.master) this.master.gain.setValueAtTime(on ? 1 : 0, this.context.currentTime);
    }

    // The page's first key or tap (or any later one, which resumes a suspended context).
    gesture() {
        if (this.state === "none") return;
        if (this.context) {
            if (this.context.state === "suspended") this.context.resume().catch(() => {});
            return;
        }
        const Context = window.AudioContext || window.webkitAudioContext;
        if (!Context) {
            this.giveUp();
            return;
        }
        try {
            this.context = new Context();
        } catch {
            this.giveUp();
            return;
        }
        this.context.resume().catch(() => {});
        this.master = this.context.createGain();
        this.master.gain.value = this.on ? 1 : 0;
        this.master.connect(this.context.destination);
        this.state = "loading";
        this.load().catch(() => this.giveUp());
    }

    async load() {
        // FluidSynth runs in the audio rendering thread (an AudioWorklet); the page holds a proxy.
        const [bytes] = await Promise.all([
            this.fetchSoundfont(),
            this.context.audioWorklet
                .addModule("sound/libfluidsynth-2.4.6.js")
                .then(() => this.context.audioWorklet.addModule("sound/js-synthesizer.worklet.min.js")),
            loadScript("sound/js-synthesizer.min.js"),
        ]);
        if (!bytes) throw new Error("no soundfont");
        this.JSSynth = window.JSSynth;
        // One trial load: a soundfont the synthesizer refuses means no sound at all.
        const trial = this.newSynth();
        try {
            await trial.synth.loadSFont(bytes.slice(0));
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

    // One synthesizer and its node; the desktop's settings: a little reverb, no chorus.
    newSynth() {
        const synth = new this.JSSynth.AudioWorkletNodeSynthesizer();
        synth.init(this.context.sampleRate);
        const node = synth.createAudioNode(this.context, {
            polyphony: 128,
            reverbActive: true,
            reverbRoomSize: 0.3,
            reverbDamp: 0.4,
            reverbLevel: 0.35,
            chorusActive: false,
        });
        return { synth, node };
    }

    start(key, bytes) {
        const sounding = this.tunes.get(key);
        if (sounding && !sounding.stopped) return;  // still sounding: it goes on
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

    // Out of the graph at once, then the synthesizer goes.
    release(tune) {
        if (tune.stopped) return;
        tune.stopped = true;
        tune.gain.gain.setValueAtTime(0, this.context.currentTime);
        tune.gain.disconnect();
        tune.node.disconnect();
        try {
            tune.synth.stopPlayer();
            tune.synth.close();
        } catch {
            // already closed
        }
    }
}
