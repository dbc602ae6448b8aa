// The game's media commands played through FluidSynth: the default Mci of the program.
#include "sound/fluid_mci.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <utility>

#include <malloc.h>

#include "sound/audio_device.h"
#include "sound/command_worker.h"
#include "sound/fluid_api.h"
#include "sound/media_router.h"
#include "sound/soundfont_source.h"
#include "sound/synth_settings.h"
#include "sound/tune_mixer.h"

namespace kodarashi {
namespace {

static_assert(static_cast<int>(Interpolation::kNone) == FLUID_INTERP_NONE &&
              static_cast<int>(Interpolation::kLinear) == FLUID_INTERP_LINEAR &&
              static_cast<int>(Interpolation::kFourthOrder) == FLUID_INTERP_4THORDER &&
              static_cast<int>(Interpolation::kSeventhOrder) == FLUID_INTERP_7THORDER);

// How long the close may wait for the tunes' fades (within the worker's stop bound).
constexpr auto kCloseFadeBound = std::chrono::milliseconds(600);

// The settings every synthesizer and the audio driver are made with. nullptr: none.
fluid_settings_t* NewSettings(const FluidApi& fl, const FluidMciOptions& options) {
    fluid_settings_t* settings = fl.new_fluid_settings();
    if (settings == nullptr) return nullptr;
    const SynthSettings& synth = kSynthSettings;
    fl.fluid_settings_setnum(settings, "synth.sample-rate", synth.sampleRate);
    fl.fluid_settings_setnum(settings, "synth.gain", synth.gain);
    fl.fluid_settings_setint(settings, "synth.lock-memory", 0);
    if (!options.streamProperties.empty()) {
        // No role: mixers would keep one volume and mute for every stream of the role.
        fl.fluid_settings_setstr(settings, "audio.pulseaudio.media-role", "");
    }
    fl.fluid_settings_setint(settings, "audio.period-size", kPeriodFrames);
    fl.fluid_settings_setint(settings, "audio.periods", kPeriods);
    if (!options.alsaDevice.empty())
        fl.fluid_settings_setstr(settings, "audio.alsa.device", options.alsaDevice.c_str());
    fl.fluid_settings_setint(settings, "synth.cpu-cores", 1);
    fl.fluid_settings_setint(settings, "synth.threadsafe-api", 1);
    fl.fluid_settings_setint(settings, "synth.polyphony", synth.polyphony);
    fl.fluid_settings_setint(settings, "synth.reverb.active", synth.reverbActive ? 1 : 0);
    fl.fluid_settings_setnum(settings, "synth.reverb.room-size", synth.reverbRoomSize);
    fl.fluid_settings_setnum(settings, "synth.reverb.damp", synth.reverbDamp);
    fl.fluid_settings_setnum(settings, "synth.reverb.level", synth.reverbLevel);
    fl.fluid_settings_setint(settings, "synth.chorus.active", synth.chorusActive ? 1 : 0);
    // Tunes follow the rendered samples, so a player only moves while its synthesizer is mixed.
    fl.fluid_settings_setstr(settings, "player.timing-source", "sample");
    return settings;
}

std::string AbsoluteProgramDir(const std::filesystem::path& programDir) {
    std::error_code error;
    std::filesystem::path dir = std::filesystem::absolute(programDir, error);
    return error ? programDir.string() : dir.string();
}

struct Tune {
    std::string key;  // resolved path
    fluid_synth_t* synth = nullptr;
    fluid_player_t* player = nullptr;
};

// The player reports done only once its last notes and their reverb have died away, so a done
// tune can go at once.
bool HasEnded(const FluidApi& fl, const Tune& tune) {
    return fl.fluid_player_get_status(tune.player) == FLUID_PLAYER_DONE;
}

// The tune's player on its synthesizer, playing. false: it does not play, and the synthesizer
// has gone.
bool StartPlayer(const FluidApi& fl, Tune& tune, const std::vector<unsigned char>& bytes) {
    fl.fluid_synth_set_interp_method(tune.synth, -1, static_cast<int>(kSynthSettings.interpolation));
    tune.player = fl.new_fluid_player(tune.synth);
    if (tune.player != nullptr && fl.fluid_player_add_mem(tune.player, bytes.data(), bytes.size()) == FLUID_OK &&
        fl.fluid_player_play(tune.player) == FLUID_OK) {
        return true;
    }
    if (tune.player != nullptr) fl.delete_fluid_player(tune.player);
    fl.delete_fluid_synth(tune.synth);
    return false;
}

}  // namespace

// The tunes: what the router hands over goes to the worker, which plays and stops them through
// the soundfont source, the mixer and the audio device.
struct FluidMci::Impl final : TunePlayer, WorkerTasks {
    explicit Impl(FluidMciOptions opts)
        : options(std::move(opts)),
          router(*this, AbsoluteProgramDir(options.programDir),
                 [max = options.maxFileBytes](const std::string& path) { return ReadTuneFile(path, max); }),
          worker(!options.startOnBegin),
          device(options.audioDrivers, mixer, [this] { return worker.Quitting(); }),
          source(
              {options.soundfonts, options.sharedCutTunes, options.trimSoundfont, options.maxFileBytes},
              [this] { return worker.Quitting(); }, [this] { device.Close(); }) {}

    // --- calling thread ---

    void Play(const std::string& key, const std::vector<unsigned char>& bytes) override {
        worker.Enqueue(TuneCommand{MediaVerb::kPlay, {key}, bytes});
    }
    void Stop(const std::vector<std::string>& keys) override {
        worker.Enqueue(TuneCommand{MediaVerb::kStop, keys, {}});
    }
    // Without an output the worker still tries to open one for each play.
    SoundOutput Output() const override {
        if (noSound.load()) return SoundOutput::kNone;
        return device.Absent() || source.Missing() ? SoundOutput::kAbsent : SoundOutput::kReady;
    }

    // --- worker thread ---

    // The last line: whatever the work throws (a soundfont the reader cannot hold, memory running
    // out), the game goes on silent for the rest of the run instead of ending.
    template <typename Work>
    void Guarded(Work work) {
        try {
            work();
        } catch (...) {
            noSound = true;
            for (auto& tune : tunes) Retire(*tune);
            tunes.clear();
            device.Close();
        }
    }

    void Start() override {
        MarkFluidWorkerThread();
        Guarded([&] {
            fl = LoadFluidApi(options.fluidsynthLibrary);
            if (fl != nullptr) settings = NewSettings(*fl, options);
            if (settings == nullptr) {
                noSound = true;
                return;
            }
            mixer.Use(*fl);
            device.Use(*fl, settings);
            source.Use(*fl, settings);
            if (options.audioOutput) {
                device.Open();
                if (!device.IsOpen()) return;  // the soundfont waits until an output opens
            }
            source.Prepare();
        });
        device.Close();  // until the first tune: the start only had to learn whether a device exists
    }

    bool Sounding() override { return !tunes.empty() || mixer.FadesPlaying(); }

    void Handle(TuneCommand& command) override {
        Guarded([&] {
            if (noSound.load()) return;
            if (command.verb == MediaVerb::kStop) {
                StopTunes(command.keys);
            } else {
                StartTune(command.keys.front(), command.bytes);
            }
        });
    }

    // A driver left open streams silence, waking its threads hundreds of times a second for
    // nothing; it is opened again by the next play.
    void Upkeep() override {
        Reap();
        if (!Sounding()) {
            device.Close();
        } else {
            Guarded([&] {
                if (options.audioOutput && !noSound.load() && !tunes.empty()) device.Keep();
            });
        }
    }

    void StartTune(const std::string& key, const std::vector<unsigned char>& bytes) {
        const auto same = std::find_if(tunes.begin(), tunes.end(), [&](const auto& tune) { return tune->key == key; });
        if (same != tunes.end()) {
            if (!HasEnded(*fl, **same) && kSynthSettings.playWhileSoundingGoesOn) return;
            Retire(**same);
            tunes.erase(same);
        }
        // One tune at a time: every other one stops as a "stop" of it would. The game stops only
        // the tune it names, and one it did not think of as sounding (the lament, when a new game
        // is won within its length) would sound on under this one.
        if (kSynthSettings.oneTuneAtATime) {
            std::vector<std::string> others;
            for (const auto& tune : tunes) others.push_back(tune->key);
            StopTunes(others);
        }
        if (options.audioOutput) {
            // Once for each play, never more: a server that went away is looked for afresh.
            if (device.Gone()) device.Close();  // with a stopped server, this waits until it runs again
            if (!device.IsOpen()) device.Open();
            // Where an output has worked, its server is restarting: the tune waits for it
            // (Keep), so the music of a game begun meanwhile is not lost.
            if (!device.IsOpen() && !device.HasWorked()) return;
        }
        if (!source.Prepare()) return;
        auto tune = std::make_unique<Tune>();
        tune->key = key;
        tune->synth = source.NewTuneSynth(bytes);
        // Building the soundfont leaves freed heap that would otherwise stay resident.
        ::malloc_trim(0);
        if (tune->synth == nullptr || !StartPlayer(*fl, *tune, bytes)) return;
        mixer.Add(tune->synth);
        tunes.push_back(std::move(tune));
    }

    // The tune's fade is rendered at once and goes on in the mix without it, so it is retired
    // now: the next tune's synthesizer, made right after, reuses its memory, where two whole
    // synthesizers side by side (some 2 MB each) were the game's peak of memory. A "play" of it
    // from now on starts it afresh, beside the fade.
    void StopTunes(const std::vector<std::string>& keys) {
        for (auto it = tunes.begin(); it != tunes.end();) {
            if (std::find(keys.begin(), keys.end(), (*it)->key) == keys.end()) {
                ++it;
                continue;
            }
            mixer.Fade((*it)->synth);
            Retire(**it);
            it = tunes.erase(it);
        }
    }

    void Reap() {
        std::erase_if(tunes, [&](const std::unique_ptr<Tune>& tune) {
            if (!HasEnded(*fl, *tune)) return false;
            Retire(*tune);
            return true;
        });
        // With an output expected but none open, nothing would ever mix the rest of a fade.
        if (options.audioOutput && !device.IsOpen()) mixer.DropFades();
    }

    // Out of the mix first: once the audio thread can no longer reach the synthesizer, its player
    // (driven from inside the mixing) may be deleted.
    void Retire(Tune& tune) {
        mixer.Remove(tune.synth);
        fl->delete_fluid_player(tune.player);
        fl->delete_fluid_synth(tune.synth);
        tune.player = nullptr;
        tune.synth = nullptr;
    }

    // Driver first: deleting a player while the audio thread may still run its synthesizer
    // crashes that thread. The game closing with tunes sounding, every one fades out first.
    void Finish() override {
        if (fl == nullptr) return;  // nothing was made
        device.FadeOut(kCloseFadeBound);
        device.Close();
        mixer.Clear();
        for (auto& tune : tunes) fl->delete_fluid_player(tune->player);
        for (auto& tune : tunes) fl->delete_fluid_synth(tune->synth);
        tunes.clear();
        if (settings != nullptr) fl->delete_fluid_settings(settings);
        settings = nullptr;
    }

    const FluidMciOptions options;
    MediaRouter router;
    std::atomic<bool> noSound{false};  // no FluidSynth, or a fault: for good
    CommandWorker worker;
    TuneMixer mixer;
    AudioDevice device;
    SoundfontSource source;
    // Touched by the worker only (fl also by the audio thread it starts).
    const FluidApi* fl = nullptr;
    fluid_settings_t* settings = nullptr;
    std::vector<std::unique_ptr<Tune>> tunes;
};

FluidMci::FluidMci(FluidMciOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {
    // Each tune's synthesizer and samples are a few large blocks that come and go with it. At
    // glibc's default a freed large block raises the threshold, the next tune's then lands in
    // the heap and its pages stay resident there after the tune; kept at the default's
    // starting value, they are mapped apart and given back when freed.
    static std::once_flag mallocPolicy;
    std::call_once(mallocPolicy, [] { ::mallopt(M_MMAP_THRESHOLD, 128 * 1024); });
    if (impl_->options.audioOutput && !impl_->options.streamProperties.empty()) {
        // Here, before the worker and its libraries read the environment; a user's own value
        // stays, but one set empty says nothing and is taken as unset.
        const char* own = std::getenv("PULSE_PROP_OVERRIDE");
        ::setenv("PULSE_PROP_OVERRIDE", impl_->options.streamProperties.c_str(), own == nullptr || *own == '\0');
    }
    // No thread, no music: the game goes on silent.
    if (!impl_->worker.Launch(*impl_)) impl_->noSound = true;
}

FluidMci::~FluidMci() {
    if (!impl_->worker.Stop()) {
        // The worker still runs on it, waiting for a sound server; both end with the process.
        static_cast<void>(impl_.release());
    }
}

std::uint32_t FluidMci::SendString(std::string_view command) { return impl_->router.SendString(command); }

void FluidMci::Begin() { impl_->worker.Begin(); }

void FluidMci::RenderOffline(std::span<float> left, std::span<float> right) { impl_->mixer.Render(left, right); }

void FluidMci::WaitIdle() { impl_->worker.WaitIdle(); }

}  // namespace kodarashi
