// Where the tunes' instruments come from: the soundfont found, refused until it changes, and cut for each tune.
#include "sound/soundfont_source.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <string_view>
#include <utility>

#include <sys/stat.h>

#include "sound/midi_file_check.h"

namespace kodarashi {
namespace {

constexpr std::string_view kCutPrefix = "kodarashi-soundfont:";

// A cut read by FluidSynth through file callbacks that take its name.
struct CutFile {
    // The cut being loaded: FluidSynth opens and reads it only inside the load, on the worker.
    static inline thread_local const SoundfontSubset* loading = nullptr;

    struct Handle {
        const SoundfontSubset* subset;
        fluid_long_long_t pos;
    };
    // Anything else is left to FluidSynth's own loader.
    static void* Open(const char* name) {
        if (std::string_view(name).substr(0, kCutPrefix.size()) != kCutPrefix || loading == nullptr) return nullptr;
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

}  // namespace

std::string SoundfontCutName(const SoundfontFileIdentity& file, const std::optional<TuneNotes>& notes) {
    // Never destroyed: a worker left loading when the program exits still names its cut after the
    // static objects have gone.
    struct Cuts {
        std::mutex mutex;
        std::map<std::pair<SoundfontFileIdentity, std::optional<TuneNotes>>, std::size_t> numbers;
    };
    static auto* const cuts = new Cuts;
    std::lock_guard lock(cuts->mutex);
    const auto cut = cuts->numbers.try_emplace({file, notes}, cuts->numbers.size()).first;
    return std::string(kCutPrefix) + std::to_string(cut->second);
}

SoundfontSource::SoundfontSource(Options options, std::function<bool()> stopping, std::function<void()> none)
    : options_(std::move(options)), stopping_(std::move(stopping)), none_(std::move(none)) {}

void SoundfontSource::Use(const FluidApi& fl, fluid_settings_t* settings) {
    fl_ = &fl;
    settings_ = settings;
}

SoundfontSource::FileStamp SoundfontSource::StampOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    return {true, static_cast<std::int64_t>(st.st_size),
            static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

bool SoundfontSource::Prepare() {
    if (!soundfont_.empty()) return true;
    for (const std::string& path : options_.soundfonts) {
        if (stopping_()) return false;
        if (const auto refused = refused_.find(path); refused != refused_.end() && refused->second == StampOf(path)) {
            continue;
        }
        if (SoundfontIndex::Read(path)) {
            soundfont_ = path;
            missing_ = false;
            return true;
        }
        Refuse(path);
    }
    missing_ = true;
    none_();
    return false;
}

fluid_synth_t* SoundfontSource::NewTuneSynth(const std::vector<unsigned char>& tune) {
    for (;;) {
        bool refused = false;
        fluid_synth_t* synth = LoadTuneSynth(tune, refused);
        if (synth != nullptr || !refused) return synth;
        Refuse(soundfont_);
        soundfont_.clear();
        if (!Prepare()) return nullptr;
    }
}

// `refused` when the soundfont is at fault. FluidSynth reads the soundfont only through the
// descriptor its index opened, never by its name: a pipe or a device put in the file's place
// cannot block the worker. A cut FluidSynth will not load (one of no presets, for a tune that
// selects none the soundfont has) gives way to the whole file. The index and the subset are let
// go once the synthesizer has loaded the samples into the sample cache (or found them there).
fluid_synth_t* SoundfontSource::LoadTuneSynth(const std::vector<unsigned char>& tune, bool& refused) {
    refused = true;
    const std::optional<SoundfontIndex> index = SoundfontIndex::Read(soundfont_);
    if (!index) return nullptr;
    refused = false;
    fluid_synth_t* synth = fl_->new_fluid_synth(settings_);
    if (synth == nullptr) return nullptr;
    fluid_sfloader_t* loader = fl_->new_fluid_defsfloader(settings_);
    if (loader == nullptr) {
        fl_->delete_fluid_synth(synth);
        return nullptr;
    }
    fl_->fluid_sfloader_set_callbacks(loader, &CutFile::Open, &CutFile::Read, &CutFile::Seek, &CutFile::Tell,
                                      &CutFile::Close);
    fl_->fluid_synth_add_sfloader(synth, loader);
    auto load = [&](const std::optional<TuneNotes>& notes) {
        const std::optional<SoundfontSubset> subset = notes ? index->Subset(*notes) : index->Whole();
        if (!subset) return false;
        CutFile::loading = &*subset;
        const bool loaded =
            fl_->fluid_synth_sfload(synth, SoundfontCutName(index->Identity(), notes).c_str(), 1) != FLUID_FAILED;
        CutFile::loading = nullptr;
        return loaded;
    };
    try {
        if ((options_.trim && load(CutFor(TunePresets(tune)))) || load(std::nullopt)) return synth;
    } catch (...) {
        fl_->delete_fluid_synth(synth);  // then the worker's last line
        throw;
    }
    fl_->delete_fluid_synth(synth);
    refused = true;
    return nullptr;
}

TuneNotes SoundfontSource::CutFor(TuneNotes notes) {
    if (!sharedNotes_) {
        sharedNotes_.emplace();
        for (const std::filesystem::path& path : options_.sharedCutTunes) {
            const TuneFile tune = ReadTuneFile(path.string(), options_.maxFileBytes);
            if (tune.status != TuneFileStatus::kOk) continue;
            for (auto& [preset, presetNotes] : TunePresets(tune.bytes)) (*sharedNotes_)[preset].merge(presetNotes);
        }
    }
    const bool held = std::all_of(notes.begin(), notes.end(), [&](const auto& entry) {
        const auto shared = sharedNotes_->find(entry.first);
        return shared != sharedNotes_->end() &&
               std::includes(shared->second.begin(), shared->second.end(), entry.second.begin(), entry.second.end());
    });
    return held ? *sharedNotes_ : notes;
}

}  // namespace kodarashi
