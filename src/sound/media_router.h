// The game's media commands routed to a tune player: one parser, one file check, one set of result codes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "game/mci.h"
#include "sound/midi_file_check.h"

namespace kodarashi {

// What a player can do with a play at this moment.
enum class SoundOutput {
    kReady,   // it sounds (or will, once its start-up is done)
    kAbsent,  // no output at the last try; a play still tries once to open one
    kNone,    // no sound for the rest of the run (no synthesizer, no soundfont, or none wanted)
};

// Something that sounds the tunes the router hands it: FluidSynth on the desktop, the page's
// synthesizer in the browser, or silence.
class TunePlayer {
public:
    virtual ~TunePlayer() = default;
    // key: the tune's resolved path, its identity; bytes: the whole, checked file.
    virtual void Play(const std::string& key, const std::vector<unsigned char>& bytes) = 0;
    // keys: every place the named tune may be.
    virtual void Stop(const std::vector<std::string>& keys) = 0;
    // Asked on the game's thread before each command: must answer at once.
    virtual SoundOutput Output() const = 0;
};

// Never sounds: the player of a run without sound (SilentMci below, and the page once it has found
// it cannot make sound).
class SilentPlayer final : public TunePlayer {
public:
    void Play(const std::string&, const std::vector<unsigned char>&) override {}
    void Stop(const std::vector<std::string>&) override {}
    SoundOutput Output() const override { return SoundOutput::kNone; }
};

// The process's working directory, "." when it cannot be told.
std::string WorkingDirectory();

// Parses each text (sound/command_text.h), finds and checks its file on the calling thread, and
// answers with the result code at once:
//  - "stop": 0 as long as the text parses, whether or not the tune sounds; the player is told
//    every place the tune may be, unless it has no sound at all.
//  - "play": 2 for no file, 3 for a broken one; a good one goes to the player, and the answer is
//    0, or 4 when the player has no output (for good: the file is not even looked for).
//  - anything else: 1.
class MediaRouter final : public Mci {
public:
    using TuneReader = std::function<TuneFile(const std::string& path)>;
    // read defaults to the file system, with the usual size cap; currentDir is asked at each
    // command, and defaults to the process's working directory.
    MediaRouter(TunePlayer& player, std::string programDir, TuneReader read = {},
                std::function<std::string()> currentDir = {});

    std::uint32_t SendString(std::string_view command) override;
    // Every later command goes to this player instead.
    void UsePlayer(TunePlayer& player) { player_ = &player; }

private:
    TunePlayer* player_;
    std::function<std::string()> currentDir_;
    std::string programDir_;
    TuneReader read_;
};

// The one media layer of a run without sound: --no-sound, the benchmarks, the tools and the
// tests. The router in front of a SilentPlayer, so it answers as the game without sound does: a
// play 4 (no file is looked for), a stop 0, anything else 1.
class SilentMci final : public Mci {
public:
    SilentMci() : router_(player_, ".") {}
    std::uint32_t SendString(std::string_view command) override { return router_.SendString(command); }

private:
    SilentPlayer player_;
    MediaRouter router_;
};

}  // namespace kodarashi
