// Where the tunes' instruments come from: the soundfont found, refused until it changes, and cut for each tune.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sound/fluid_api.h"
#include "sound/soundfont_subset.h"

namespace kodarashi {

// The name FluidSynth loads a cut of a soundfont file by. It stands for the cut's content:
// FluidSynth's sample cache holds one copy of the samples for every synthesizer that loads the
// same name, so it is the same for every load of one cut of one file in the whole process (the
// cache is the process's, and so are the other engines' loads), and two names never stand for
// different data. nullopt notes: the whole file.
std::string SoundfontCutName(const SoundfontFileIdentity& file, const std::optional<TuneNotes>& notes);

// Used by the worker alone, but for Missing().
class SoundfontSource {
public:
    struct Options {
        // The first one that reads as a soundfont is used.
        std::vector<std::string> soundfonts;
        // The tunes one cut is made for (FluidMciOptions::sharedCutTunes).
        std::vector<std::filesystem::path> sharedCutTunes;
        // false: every tune loads the whole soundfont.
        bool trim = true;
        std::size_t maxFileBytes = 0;
    };
    // stopping: the game is closing, and no more soundfonts are looked at. none: called each
    // time the soundfonts have all been looked at and none reads.
    SoundfontSource(Options options, std::function<bool()> stopping, std::function<void()> none);

    // Before the first synthesizer: the library, and the settings synthesizers are made with.
    void Use(const FluidApi& fl, fluid_settings_t* settings);

    // false: there is no soundfont now. Once one has read, true at once; until then each call
    // looks at those not yet refused, and at the refused ones that have changed since (a package
    // upgrade that was half-way when the game started, say).
    bool Prepare();
    // No soundfont read at the last look. Read from any thread.
    bool Missing() const { return missing_.load(); }

    // A synthesizer of its own for the tune, with only the soundfont's zones and samples that the
    // tune's notes reach: the tunes play a few of its programs over a few octaves, and a whole
    // General MIDI soundfont costs some 10 MB of samples and zones. A soundfont that fails to load
    // is refused until it changes, and the next one is tried. nullptr: no synthesizer.
    fluid_synth_t* NewTuneSynth(const std::vector<unsigned char>& tune);

    // The shared cut's notes where they hold all of the tune's, else the tune's own. The shared
    // tunes are read at the first call; those that do not read as tunes are left out.
    TuneNotes CutFor(TuneNotes notes);

private:
    // What a refused soundfont was when it was refused.
    struct FileStamp {
        bool exists = false;
        std::int64_t size = 0;
        std::int64_t modified = 0;  // nanoseconds
        bool operator==(const FileStamp&) const = default;
    };
    static FileStamp StampOf(const std::string& path);
    void Refuse(const std::string& path) { refused_[path] = StampOf(path); }
    fluid_synth_t* LoadTuneSynth(const std::vector<unsigned char>& tune, bool& refused);

    const Options options_;
    const std::function<bool()> stopping_;
    const std::function<void()> none_;
    const FluidApi* fl_ = nullptr;
    fluid_settings_t* settings_ = nullptr;
    std::string soundfont_;                     // the one in use, once one has been found
    std::map<std::string, FileStamp> refused_;  // not looked at again while unchanged
    std::optional<TuneNotes> sharedNotes_;      // read at the first cut
    std::atomic<bool> missing_{false};
};

}  // namespace kodarashi
