// The game's media commands played through FluidSynth: the default Mci of the program.
#include "sound/fluid_mci.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include <malloc.h>
#include <sys/stat.h>

#include "sound/command_text.h"
#include "sound/fluid_api.h"
#include "sound/media_router.h"
#include "sound/soundfont_subset.h"
#include "sound/synth_settings.h"

namespace kodarashi {
namespace {

static_assert(static_cast<int>(Interpolation::kNone) == FLUID_INTERP_NONE &&
              static_cast<int>(Interpolation::kLinear) == FLUID_INTERP_LINEAR &&
              static_cast<int>(Interpolation::kFourthOrder) == FLUID_INTERP_4THORDER &&
              static_cast<int>(Interpolation::kSeventhOrder) == FLUID_INTERP_7THORDER);

// How often the worker looks for tunes that have finished, while any sound.
constexpr auto kReapInterval = std::chrono::milliseconds(100);
// The audio thread asks for sound a period (93 ms) at a time, once its stream has started (a
// quarter second or more after the open). Silent for a second, the output is gone: its server
// stopped answering (the thread waits on it), or ended without the driver saying so.
constexpr auto kOutputSilence = std::chrono::milliseconds(1000);
// While a tune sounds with its output gone, how often the output is looked for again.
constexpr auto kReopenInterval = std::chrono::milliseconds(250);
// How long the end of the game waits for the worker before leaving it behind.
constexpr auto kStopBound = std::chrono::milliseconds(1000);
// The audio thread's periods, and the sound they queue in the output: what still plays after the
// last mix.
constexpr int kPeriodFrames = 4096;
constexpr int kPeriods = 2;
constexpr auto kQueuedSound =
    std::chrono::milliseconds(static_cast<int>(1000.0 * kPeriodFrames * kPeriods / kSynthSettings.sampleRate) + 20);
// How long the close may wait for the tunes' fades (within kStopBound).
constexpr auto kCloseFadeBound = std::chrono::milliseconds(600);

std::int64_t Now() { return std::chrono::steady_clock::now().time_since_epoch().count(); }

struct Tune {
    std::string key;  // resolved path
    fluid_synth_t* synth = nullptr;
    fluid_player_t* player = nullptr;
};

// The player reports done only once its last notes and their reverb have
// died away, so a done tune can go at once.
bool HasEnded(const FluidApi& fl, const Tune& tune) {
    return fl.fluid_player_get_status(tune.player) == FLUID_PLAYER_DONE;
}

// A tune's soundfont, read by FluidSynth through file callbacks that take its name. The name
// stands for the cut's content: FluidSynth's sample cache holds one copy of the samples for
// every synthesizer that loads the same name, so two names never stand for different data.
struct SubsetFile {
    static constexpr std::string_view kPrefix = "kodarashi-soundfont:";

    // The same for every load of one cut of one file, in the whole process: the sample cache is
    // the process's, and so are the other engines' loads.
    static std::string Name(const SoundfontFileIdentity& file, const std::optional<TuneNotes>& notes) {
        static std::mutex mutex;
        static std::map<std::pair<SoundfontFileIdentity, std::optional<TuneNotes>>, std::size_t> cuts;
        std::lock_guard lock(mutex);
        const auto cut = cuts.try_emplace({file, notes}, cuts.size()).first;
        return std::string(kPrefix) + std::to_string(cut->second);
    }

    // The cut being loaded: FluidSynth opens and reads it only inside the load, on the worker.
    static inline thread_local const SoundfontSubset* loading = nullptr;

    struct Handle {
        const SoundfontSubset* subset;
        fluid_long_long_t pos;
    };
    // Anything else is left to FluidSynth's own loader.
    static void* Open(const char* name) {
        if (std::string_view(name).substr(0, kPrefix.size()) != kPrefix || loading == nullptr) return nullptr;
        return new Handle{loading, 0};
    }
    static int Read(void* to, fluid_long_long_t count, void* handle) {
        auto* h = static_cast<Handle*>(handle);
        if (count < 0 || !h->subset->Read(static_cast<std::uint64_t>(h->pos), static_cast<std::size_t>(count),
                                          static_cast<char*>(to))) {
            return FLUID_FAILED;
        }
        h->pos += count;
        return FLUID_OK;
    }
    static int Seek(void* handle, fluid_long_long_t offset, int origin) {
        auto* h = static_cast<Handle*>(handle);
        const auto size = static_cast<fluid_long_long_t>(h->subset->size());
        const fluid_long_long_t base = origin == SEEK_SET ? 0 : origin == SEEK_CUR ? h->pos : size;
        if (offset < -base || offset > size - base) return FLUID_FAILED;
        h->pos = base + offset;
        return FLUID_OK;
    }
    static fluid_long_long_t Tell(void* handle) { return static_cast<Handle*>(handle)->pos; }
    static int Close(void* handle) {
        delete static_cast<Handle*>(handle);
        return FLUID_OK;
    }
};

// A synthesizer in the mix, and how many of its stop fade's frames are left (-1: not stopped).
struct Mixed {
    fluid_synth_t* synth = nullptr;
    int fadeFramesLeft = -1;
};

constexpr int kFadeFrames = static_cast<int>(kSynthSettings.sampleRate * kSynthSettings.stopFadeMs / 1000);
static_assert(kFadeFrames > 0);

struct Command {
    MediaVerb verb = MediaVerb::kPlay;
    std::vector<std::string> keys;     // play: the one path; stop: every place it may be
    std::vector<unsigned char> bytes;  // play: the whole, checked file
};

}  // namespace

struct FluidMci::Impl {
    explicit Impl(FluidMciOptions opts)
        : options(std::move(opts)),
          router(queuePlayer, AbsoluteProgramDir(options.programDir),
                 [max = options.maxFileBytes](const std::string& path) { return ReadTuneFile(path, max); }) {}

    static std::string AbsoluteProgramDir(const std::filesystem::path& programDir) {
        std::error_code error;
        std::filesystem::path dir = std::filesystem::absolute(programDir, error);
        return error ? programDir.string() : dir.string();
    }

    // --- calling thread ---

    // What the router hands over goes to the worker's queue.
    class Queue final : public TunePlayer {
    public:
        explicit Queue(Impl& impl) : impl_(impl) {}
        void Play(const std::string& key, const std::vector<unsigned char>& bytes) override {
            impl_.Enqueue(Command{MediaVerb::kPlay, {key}, bytes});
        }
        void Stop(const std::vector<std::string>& keys) override { impl_.Enqueue(Command{MediaVerb::kStop, keys, {}}); }
        // Without an output the worker still tries to open one for each play.
        SoundOutput Output() const override {
            if (impl_.noSound.load()) return SoundOutput::kNone;
            return impl_.noDevice.load() || impl_.noSoundfont.load() ? SoundOutput::kAbsent : SoundOutput::kReady;
        }

    private:
        Impl& impl_;
    };

    void Enqueue(Command command) {
        {
            std::lock_guard lock(queueMutex);
            if (quitting || workerGone) return;
            queue.push_back(std::move(command));
            ++queued;
        }
        queueCv.notify_one();
    }

    void WaitIdle() {
        std::unique_lock lock(queueMutex);
        const std::uint64_t target = queued;
        idleCv.wait(lock, [&] { return handled >= target || workerGone; });
    }

    void Render(std::span<float> left, std::span<float> right) {
        const std::size_t frames = std::min(left.size(), right.size());
        std::fill(left.begin(), left.end(), 0.0f);
        std::fill(right.begin(), right.end(), 0.0f);
        if (deviceOpen.load()) return;  // the audio thread owns the timeline then
        float* out[2] = {left.data(), right.data()};
        // One lock for the whole render: the worker retires a tune whose player has ended, and
        // between two slices it would cut off the tail of its last notes in one render and not
        // in another.
        std::lock_guard lock(mixMutex);
        // fluid_synth_process takes an int count; render in slices.
        constexpr std::size_t kSlice = 1 << 16;
        for (std::size_t done = 0; done < frames; done += kSlice) {
            const int n = static_cast<int>(std::min(kSlice, frames - done));
            MixLocked(n, out[0] + done, out[1] + done);
        }
    }

    // --- audio thread (or RenderOffline) ---

    // The drivers hand zeroed buffers; every sounding tune's synthesizer adds
    // into them, its reverb and chorus folded into the same two channels.
    static int Mix(void* data, int len, int /*nfx*/, float* /*fx*/[], int nout, float* out[]) {
        auto* self = static_cast<Impl*>(data);
        self->lastMix.store(Now(), std::memory_order_relaxed);
        if (nout < 2 || len <= 0) return FLUID_OK;
        std::lock_guard lock(self->mixMutex);
        self->MixLocked(len, out[0], out[1]);
        return FLUID_OK;
    }

    // With mixMutex held.
    void MixLocked(int len, float* left, float* right) {
        float* dry[2] = {left, right};
        float* effects[4] = {left, right, left, right};
        for (Mixed& mixed : mixing) {
            if (mixed.fadeFramesLeft < 0) {
                fl->fluid_synth_process(mixed.synth, len, 4, effects, 2, dry);
            } else {
                MixFading(mixed, len, left, right);
            }
        }
    }

    // A stopped tune goes on a little, under a gain falling in a straight line to nothing, and is
    // then left out: cut off at a sample, its last level would jump to zero and click.
    void MixFading(Mixed& mixed, int len, float* left, float* right) {
        for (int done = 0; done < len && mixed.fadeFramesLeft > 0;) {
            const int n = std::min({len - done, static_cast<int>(fadeBufferLeft.size()), mixed.fadeFramesLeft});
            std::fill_n(fadeBufferLeft.begin(), n, 0.0f);
            std::fill_n(fadeBufferRight.begin(), n, 0.0f);
            float* dry[2] = {fadeBufferLeft.data(), fadeBufferRight.data()};
            float* effects[4] = {fadeBufferLeft.data(), fadeBufferRight.data(), fadeBufferLeft.data(),
                                 fadeBufferRight.data()};
            fl->fluid_synth_process(mixed.synth, n, 4, effects, 2, dry);
            for (int i = 0; i < n; ++i) {
                const float gain = static_cast<float>(mixed.fadeFramesLeft - i) / static_cast<float>(kFadeFrames);
                left[done + i] += gain * fadeBufferLeft[static_cast<std::size_t>(i)];
                right[done + i] += gain * fadeBufferRight[static_cast<std::size_t>(i)];
            }
            mixed.fadeFramesLeft -= n;
            done += n;
        }
    }

    // --- worker thread ---

    void Run() {
        MarkFluidWorkerThread();
        {
            std::unique_lock lock(queueMutex);
            queueCv.wait(lock, [&] { return begun || quitting; });
            if (quitting) {
                workerGone = true;
                idleCv.notify_all();
                return;
            }
        }
        Guarded([&] { Start(); });
        CloseDevice();  // until the first tune: the start only had to learn whether a device exists
        std::unique_lock lock(queueMutex);
        ++handled;  // the start-up counts as the first command
        idleCv.notify_all();
        for (;;) {
            if (queue.empty() && !quitting) {
                if (tunes.empty() && fading.empty()) {
                    queueCv.wait(lock, [&] { return quitting || !queue.empty(); });
                } else {
                    queueCv.wait_for(lock, kReapInterval, [&] { return quitting || !queue.empty(); });
                }
            }
            if (quitting) break;
            std::deque<Command> batch;
            batch.swap(queue);
            lock.unlock();
            for (Command& command : batch) {
                if (Quitting()) break;  // the game is closing: leave the rest
                Guarded([&] { Handle(command); });
            }
            Reap();
            // A driver left open streams silence, waking its threads hundreds of times a
            // second for nothing; it is opened again by the next play.
            if (tunes.empty() && fading.empty()) {
                CloseDevice();
            } else {
                Guarded([&] { KeepOutput(); });
            }
            lock.lock();
            handled += batch.size();
            idleCv.notify_all();
        }
        lock.unlock();
        Teardown();
        lock.lock();
        workerGone = true;
        idleCv.notify_all();
    }

    bool Quitting() {
        std::lock_guard lock(queueMutex);
        return quitting;
    }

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
            CloseDevice();
        }
    }

    void Start() {
        fl = LoadFluidApi(options.fluidsynthLibrary);
        if (fl == nullptr) {
            noSound = true;
            return;
        }
        settings = fl->new_fluid_settings();
        if (settings == nullptr) {
            noSound = true;
            return;
        }
        const SynthSettings& synth = kSynthSettings;
        fl->fluid_settings_setnum(settings, "synth.sample-rate", synth.sampleRate);
        fl->fluid_settings_setnum(settings, "synth.gain", synth.gain);
        fl->fluid_settings_setint(settings, "synth.lock-memory", 0);
        if (!options.streamProperties.empty()) {
            // No role: mixers would keep one volume and mute for every stream of the role.
            fl->fluid_settings_setstr(settings, "audio.pulseaudio.media-role", "");
        }
        // Each period wakes the driver's threads: at 512 frames a sounding tune cost
        // 10 to 20 percent of a core through the sound server, at 4096 (93 ms) a few.
        fl->fluid_settings_setint(settings, "audio.period-size", kPeriodFrames);
        fl->fluid_settings_setint(settings, "audio.periods", kPeriods);
        if (!options.alsaDevice.empty()) {
            fl->fluid_settings_setstr(settings, "audio.alsa.device", options.alsaDevice.c_str());
        }
        fl->fluid_settings_setint(settings, "synth.cpu-cores", 1);
        fl->fluid_settings_setint(settings, "synth.threadsafe-api", 1);
        fl->fluid_settings_setint(settings, "synth.polyphony", synth.polyphony);
        fl->fluid_settings_setint(settings, "synth.reverb.active", synth.reverbActive ? 1 : 0);
        fl->fluid_settings_setnum(settings, "synth.reverb.room-size", synth.reverbRoomSize);
        fl->fluid_settings_setnum(settings, "synth.reverb.damp", synth.reverbDamp);
        fl->fluid_settings_setnum(settings, "synth.reverb.level", synth.reverbLevel);
        fl->fluid_settings_setint(settings, "synth.chorus.active", synth.chorusActive ? 1 : 0);
        // Tunes follow the rendered samples, so a player only moves while its
        // synthesizer is mixed.
        fl->fluid_settings_setstr(settings, "player.timing-source", "sample");

        if (options.audioOutput) {
            OpenDevice();
            if (driver == nullptr) {
                noDevice = true;  // the soundfont waits until an output opens
                return;
            }
        }
        PrepareSoundfont();
    }

    // What a refused soundfont was when it was refused: one that changes since (a package upgrade
    // that was half-way when the game started, say) is tried again at the next play.
    struct FileStamp {
        bool exists = false;
        std::int64_t size = 0;
        std::int64_t modified = 0;  // nanoseconds
        bool operator==(const FileStamp&) const = default;
    };
    static FileStamp StampOf(const std::string& path) {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) return {};
        return {true, static_cast<std::int64_t>(st.st_size),
                static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
    }
    void Refuse(const std::string& path) { refusedSoundfonts[path] = StampOf(path); }

    // false: there is no soundfont now; the player's output is then absent until one is found.
    bool PrepareSoundfont() {
        if (!soundfont.empty()) return true;
        for (const std::string& path : options.soundfonts) {
            if (Quitting()) return false;
            if (const auto refused = refusedSoundfonts.find(path);
                refused != refusedSoundfonts.end() && refused->second == StampOf(path)) {
                continue;
            }
            if (SoundfontIndex::Read(path)) {
                soundfont = path;
                noSoundfont = false;
                return true;
            }
            Refuse(path);
        }
        noSoundfont = true;
        CloseDevice();
        return false;
    }

    // Deleting the driver ends its audio thread first, so the tunes it mixed may stay.
    void CloseDevice() {
        if (driver == nullptr) return;
        fl->delete_fluid_audio_driver(driver);
        driver = nullptr;
        deviceOpen = false;
    }

    // The driver's thread said it failed, or has not asked for sound for too long.
    bool OutputGone() const {
        if (driver == nullptr) return false;
        return FluidErrorsOffWorkers() != errorsAtOpen ||
               Now() - lastMix.load() > std::chrono::nanoseconds(kOutputSilence).count();
    }

    // While tunes sound, an output that has gone (a sound server restarted, say) is closed and
    // opened again as soon as it is seen gone, and then every so often: the tunes follow the
    // rendered samples, so they go on from where they were on the new one. Only the driver that
    // worked is tried again: while a sound server restarts, another (ALSA's own device) would
    // take the sound card from it.
    void KeepOutput() {
        if (!options.audioOutput || noSound.load() || tunes.empty() || workingDriver.empty()) return;
        if (OutputGone()) CloseDevice();  // with a stopped server, this waits until the server runs again
        if (driver != nullptr || Now() < nextReopen) return;
        OpenDevice({workingDriver});
        noDevice = driver == nullptr;
        if (driver == nullptr) nextReopen = Now() + std::chrono::nanoseconds(kReopenInterval).count();
    }

    void OpenDevice() { OpenDevice(options.audioDrivers); }

    void OpenDevice(const std::vector<std::string>& names) {
        std::vector<std::string> builtIn;
        fl->fluid_settings_foreach_option(settings, "audio.driver", &builtIn,
                                          [](void* data, const char*, const char* option) {
                                              static_cast<std::vector<std::string>*>(data)->push_back(option);
                                          });
        for (const std::string& name : names) {
            if (Quitting()) return;
            if (std::find(builtIn.begin(), builtIn.end(), name) == builtIn.end()) continue;
            fl->fluid_settings_setstr(settings, "audio.driver", name.c_str());
            // Set first: the driver's thread may call Mix before this returns.
            deviceOpen = true;
            lastMix = Now();
            errorsAtOpen = FluidErrorsOffWorkers();
            driver = fl->new_fluid_audio_driver2(settings, &Impl::Mix, this);
            if (driver != nullptr) {
                workingDriver = name;
                return;
            }
            deviceOpen = false;
        }
    }

    // A synthesizer of its own for each tune, with only the soundfont's zones and samples that
    // the tune's notes reach: the tunes play a few of its programs over a few octaves, and a
    // whole General MIDI soundfont costs some 10 MB of samples and zones. A soundfont that fails
    // to load is refused until it changes, and the next one is tried.
    fluid_synth_t* NewTuneSynth(const std::vector<unsigned char>& bytes) {
        for (;;) {
            bool refused = false;
            fluid_synth_t* synth = LoadTuneSynth(bytes, refused);
            if (synth != nullptr || !refused) return synth;
            Refuse(soundfont);
            soundfont.clear();
            if (!PrepareSoundfont()) return nullptr;
        }
    }

    // nullptr: no synthesizer, and `refused` when the soundfont is at fault. FluidSynth reads the
    // soundfont only through the descriptor its index opened, never by its name: a pipe or a
    // device put in the file's place cannot block the worker. A cut FluidSynth will not load (one
    // of no presets, for a tune that selects none the soundfont has) gives way to the whole file.
    // The index and the subset are let go once the synthesizer has loaded the samples into the
    // sample cache (or found them there).
    fluid_synth_t* LoadTuneSynth(const std::vector<unsigned char>& bytes, bool& refused) {
        refused = true;
        const std::optional<SoundfontIndex> index = SoundfontIndex::Read(soundfont);
        if (!index) return nullptr;
        refused = false;
        fluid_synth_t* synth = fl->new_fluid_synth(settings);
        if (synth == nullptr) return nullptr;
        fluid_sfloader_t* loader = fl->new_fluid_defsfloader(settings);
        if (loader == nullptr) {
            fl->delete_fluid_synth(synth);
            return nullptr;
        }
        fl->fluid_sfloader_set_callbacks(loader, &SubsetFile::Open, &SubsetFile::Read, &SubsetFile::Seek,
                                         &SubsetFile::Tell, &SubsetFile::Close);
        fl->fluid_synth_add_sfloader(synth, loader);
        auto load = [&](const std::optional<TuneNotes>& notes) {
            const std::optional<SoundfontSubset> subset = notes ? index->Subset(*notes) : index->Whole();
            if (!subset) return false;
            SubsetFile::loading = &*subset;
            const bool loaded =
                fl->fluid_synth_sfload(synth, SubsetFile::Name(index->Identity(), notes).c_str(), 1) != FLUID_FAILED;
            SubsetFile::loading = nullptr;
            return loaded;
        };
        try {
            if ((options.trimSoundfont && load(CutFor(TunePresets(bytes)))) || load(std::nullopt)) return synth;
        } catch (...) {
            fl->delete_fluid_synth(synth);  // then the worker's last line
            throw;
        }
        fl->delete_fluid_synth(synth);
        refused = true;
        return nullptr;
    }

    // The shared cut's notes where they hold all of the tune's, else the tune's own.
    TuneNotes CutFor(TuneNotes notes) {
        if (!sharedNotes) {
            sharedNotes.emplace();
            for (const std::filesystem::path& path : options.sharedCutTunes) {
                const TuneFile tune = ReadTuneFile(path.string(), options.maxFileBytes);
                if (tune.status != TuneFileStatus::kOk) continue;
                for (auto& [preset, presetNotes] : TunePresets(tune.bytes)) {
                    (*sharedNotes)[preset].merge(presetNotes);
                }
            }
        }
        const bool held = std::all_of(notes.begin(), notes.end(), [&](const auto& entry) {
            const auto shared = sharedNotes->find(entry.first);
            return shared != sharedNotes->end() && std::includes(shared->second.begin(), shared->second.end(),
                                                                 entry.second.begin(), entry.second.end());
        });
        return held ? *sharedNotes : notes;
    }

    void Handle(Command& command) {
        if (noSound.load()) return;
        if (command.verb == MediaVerb::kStop) {
            Stop(command.keys);
        } else {
            Play(command.keys.front(), command.bytes);
        }
    }

    void Play(const std::string& key, const std::vector<unsigned char>& bytes) {
        const auto same = std::find_if(tunes.begin(), tunes.end(), [&](const auto& tune) { return tune->key == key; });
        if (same != tunes.end()) {
            if (!HasEnded(*fl, **same) && kSynthSettings.playWhileSoundingGoesOn) return;
            Retire(**same);
            tunes.erase(same);
        }
        if (options.audioOutput) {
            // Once for each play, never more: a server that went away is looked for afresh.
            if (OutputGone()) CloseDevice();  // with a stopped server, this waits until it runs again
            if (driver == nullptr) OpenDevice();
            noDevice = driver == nullptr;
            // Where an output has worked, its server is restarting: the tune waits for it
            // (KeepOutput), so the music of a game begun meanwhile is not lost.
            if (driver == nullptr && workingDriver.empty()) return;
        }
        if (!PrepareSoundfont()) return;
        auto tune = std::make_unique<Tune>();
        tune->key = key;
        tune->synth = NewTuneSynth(bytes);
        // Building the soundfont leaves freed heap that would otherwise stay resident.
        ::malloc_trim(0);
        if (tune->synth == nullptr) return;
        fl->fluid_synth_set_interp_method(tune->synth, -1, static_cast<int>(kSynthSettings.interpolation));
        tune->player = fl->new_fluid_player(tune->synth);
        if (tune->player == nullptr || fl->fluid_player_add_mem(tune->player, bytes.data(), bytes.size()) != FLUID_OK ||
            fl->fluid_player_play(tune->player) != FLUID_OK) {
            if (tune->player != nullptr) fl->delete_fluid_player(tune->player);
            fl->delete_fluid_synth(tune->synth);
            return;
        }
        {
            const std::unique_lock lock = LockMixFromWorker();
            mixing.push_back(Mixed{tune->synth});
        }
        tunes.push_back(std::move(tune));
    }

    // The tune fades out in the mix and is retired once it has (Reap). A "play" of it from now on
    // starts it afresh, beside the fading one.
    void Stop(const std::vector<std::string>& keys) {
        for (auto it = tunes.begin(); it != tunes.end();) {
            if (std::find(keys.begin(), keys.end(), (*it)->key) == keys.end()) {
                ++it;
                continue;
            }
            {
                const std::unique_lock lock = LockMixFromWorker();
                const auto mixed =
                    std::find_if(mixing.begin(), mixing.end(), [&](const Mixed& m) { return m.synth == (*it)->synth; });
                if (mixed != mixing.end()) mixed->fadeFramesLeft = kFadeFrames;
            }
            fading.push_back(std::move(*it));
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
        const bool unmixed = options.audioOutput && driver == nullptr;
        std::erase_if(fading, [&](const std::unique_ptr<Tune>& tune) {
            bool faded = true;
            {
                const std::unique_lock lock = LockMixFromWorker();
                const auto mixed =
                    std::find_if(mixing.begin(), mixing.end(), [&](const Mixed& m) { return m.synth == tune->synth; });
                faded = mixed == mixing.end() || mixed->fadeFramesLeft == 0;
            }
            if (!faded && !unmixed && !HasEnded(*fl, *tune)) return false;
            Retire(*tune);
            return true;
        });
    }

    // The audio thread takes the lock again right after letting it go; a
    // sleeping waiter could miss every gap, so the worker keeps trying.
    std::unique_lock<std::mutex> LockMixFromWorker() {
        std::unique_lock lock(mixMutex, std::try_to_lock);
        while (!lock.owns_lock()) {
            std::this_thread::yield();
            lock.try_lock();
        }
        return lock;
    }

    // Out of the mix first: once the audio thread can no longer reach the
    // synthesizer, its player (driven from inside the mixing) may be deleted.
    void Retire(Tune& tune) {
        {
            const std::unique_lock lock = LockMixFromWorker();
            std::erase_if(mixing, [&](const Mixed& m) { return m.synth == tune.synth; });
        }
        fl->delete_fluid_player(tune.player);
        fl->delete_fluid_synth(tune.synth);
        tune.player = nullptr;
        tune.synth = nullptr;
    }

    // The game is closing with tunes sounding: every one fades out as a stop does, and the driver
    // goes only once the fades have been mixed and the periods queued after them have played
    // (closed with sound in them, the stream would drop to nothing at a sample: a click). Bounded,
    // for an output that has stopped taking sound.
    void FadeOutBeforeClosing() {
        if (driver == nullptr) return;
        const auto faded = [&] {
            const std::unique_lock lock = LockMixFromWorker();
            return std::all_of(mixing.begin(), mixing.end(), [](const Mixed& m) { return m.fadeFramesLeft == 0; });
        };
        {
            const std::unique_lock lock = LockMixFromWorker();
            if (mixing.empty()) return;
            for (Mixed& m : mixing) {
                if (m.fadeFramesLeft < 0) m.fadeFramesLeft = kFadeFrames;
            }
        }
        const auto deadline = std::chrono::steady_clock::now() + kCloseFadeBound;
        while (!faded() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (faded()) std::this_thread::sleep_until(std::min(deadline, std::chrono::steady_clock::now() + kQueuedSound));
    }

    // Driver first: deleting a player while the audio thread may still run
    // its synthesizer crashes that thread.
    void Teardown() {
        if (fl == nullptr) return;  // nothing was made
        FadeOutBeforeClosing();
        if (driver != nullptr) fl->delete_fluid_audio_driver(driver);
        driver = nullptr;
        deviceOpen = false;
        {
            std::lock_guard lock(mixMutex);
            mixing.clear();
        }
        for (auto* list : {&tunes, &fading}) {
            for (auto& tune : *list) fl->delete_fluid_player(tune->player);
            for (auto& tune : *list) fl->delete_fluid_synth(tune->synth);
            list->clear();
        }
        if (settings != nullptr) fl->delete_fluid_settings(settings);
        settings = nullptr;
    }

    // Asks the worker to finish and waits for it until the deadline. false: it was left running,
    // and this Impl must then stay for it.
    bool StopBy(std::chrono::steady_clock::time_point deadline) {
        std::unique_lock lock(queueMutex);
        quitting = true;
        queueCv.notify_all();
        const bool ended = idleCv.wait_until(lock, deadline, [&] { return workerGone; });
        lock.unlock();
        if (worker.joinable()) {
            if (ended) {
                worker.join();
            } else {
                worker.detach();
                left = true;
            }
        }
        return !left;
    }

    // Every FluidMci alive, for an exit that never destroys them. Never destroyed itself: the
    // exit handler reads it after static objects made later have gone.
    struct Engines {
        std::mutex mutex;
        std::vector<Impl*> live;
    };
    static Engines& Live() {
        static auto* const engines = new Engines;
        return *engines;
    }
    static void StopAllAtExit() {
        Engines& engines = Live();
        std::lock_guard lock(engines.mutex);
        const auto deadline = std::chrono::steady_clock::now() + kStopBound;
        for (Impl* impl : engines.live) impl->StopBy(deadline);
        engines.live.clear();
    }

    const FluidMciOptions options;
    Queue queuePlayer{*this};
    MediaRouter router;
    std::atomic<bool> noSound{false};      // no FluidSynth, or a fault: for good
    std::atomic<bool> noSoundfont{false};  // none of the soundfonts loaded at the last try
    std::atomic<bool> noDevice{false};     // no output at the last try
    std::atomic<bool> deviceOpen{false};
    std::atomic<std::int64_t> lastMix{0};  // when the audio thread last asked for sound

    std::mutex queueMutex;
    std::condition_variable queueCv;  // wakes the worker
    std::condition_variable idleCv;   // wakes WaitIdle
    std::deque<Command> queue;
    std::uint64_t queued = 1;  // the start-up is queued from the beginning
    std::uint64_t handled = 0;
    bool begun = false;
    bool quitting = false;
    bool workerGone = false;

    // Touched by the worker only (fl also by the audio thread it starts).
    const FluidApi* fl = nullptr;
    fluid_settings_t* settings = nullptr;
    fluid_audio_driver_t* driver = nullptr;
    std::string workingDriver;                           // the last driver that opened
    std::int64_t nextReopen = 0;                         // KeepOutput's next try, on Now()'s clock
    std::uint64_t errorsAtOpen = 0;                      // FluidErrorsOffWorkers() as the driver opened
    std::string soundfont;                               // the one in use, once one has been found
    std::map<std::string, FileStamp> refusedSoundfonts;  // not looked at again while unchanged
    std::optional<TuneNotes> sharedNotes;                // read at the first cut
    std::vector<std::unique_ptr<Tune>> tunes;
    std::vector<std::unique_ptr<Tune>> fading;  // stopped, still fading out in the mix

    // The synthesizers the audio thread mixes; the worker changes the list.
    std::mutex mixMutex;
    std::vector<Mixed> mixing;
    // A fading tune's own sound before its gain is applied; the mixer's alone.
    std::array<float, 512> fadeBufferLeft{};
    std::array<float, 512> fadeBufferRight{};

    std::thread worker;
    bool left = false;  // the worker outlived its stop
};

FluidMci::FluidMci(FluidMciOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {
    impl_->begun = !impl_->options.startOnBegin;
    // Each tune's synthesizer and samples are a few large blocks that come and go with it. At
    // glibc's default a freed large block raises the threshold, the next tune's then lands in
    // the heap and its pages stay resident there after the tune; kept at the default's
    // starting value, they are mapped apart and given back when freed.
    static std::once_flag mallocPolicy;
    std::call_once(mallocPolicy, [] { ::mallopt(M_MMAP_THRESHOLD, 128 * 1024); });
    // Registered before the worker makes anything, so the handler runs before those statics go.
    static std::once_flag exitHook;
    std::call_once(exitHook, [] { std::atexit(&Impl::StopAllAtExit); });
    if (impl_->options.audioOutput && !impl_->options.streamProperties.empty()) {
        // Here, before the worker and its libraries read the environment; a user's own value
        // stays, but one set empty says nothing and is taken as unset.
        const char* own = std::getenv("PULSE_PROP_OVERRIDE");
        ::setenv("PULSE_PROP_OVERRIDE", impl_->options.streamProperties.c_str(), own == nullptr || *own == '\0');
    }
    Impl::Engines& engines = Impl::Live();
    std::lock_guard lock(engines.mutex);
    try {
        impl_->worker = std::thread([impl = impl_.get()] { impl->Run(); });
    } catch (const std::system_error&) {
        // No thread, no music: the game goes on silent.
        impl_->noSound = true;
        impl_->workerGone = true;
    }
    engines.live.push_back(impl_.get());
}

FluidMci::~FluidMci() {
    Impl::Engines& engines = Impl::Live();
    std::lock_guard lock(engines.mutex);
    std::erase(engines.live, impl_.get());
    if (!impl_->StopBy(std::chrono::steady_clock::now() + kStopBound)) {
        // The worker still runs on it, waiting for a sound server; both end with the process.
        static_cast<void>(impl_.release());
    }
}

std::uint32_t FluidMci::SendString(std::string_view command) { return impl_->router.SendString(command); }

void FluidMci::Begin() {
    {
        std::lock_guard lock(impl_->queueMutex);
        impl_->begun = true;
    }
    impl_->queueCv.notify_all();
}

void FluidMci::RenderOffline(std::span<float> left, std::span<float> right) { impl_->Render(left, right); }

void FluidMci::WaitIdle() { impl_->WaitIdle(); }

}  // namespace kodarashi
