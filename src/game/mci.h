// The media-command interface the game sends its play and stop texts through.
#pragma once

#include <cstdint>
#include <string_view>

namespace kodarashi {

// Result codes of SendString. The game stores them as text and never acts on
// them, so a failure only ever means silence.
enum MciCode : std::uint32_t {
    kMciOk = 0,              // done, queued, or nothing to do (a stop of a silent tune)
    kMciUnknownCommand = 1,  // empty or garbled text, or a first word other than "play"/"stop"
    kMciFileNotFound = 2,    // nothing exists under that name
    kMciNotMidi = 3,         // a directory or other non-file, unreadable, empty, too large,
                             // truncated, or not a Standard MIDI File
    kMciNoSoundOutput = 4,   // no audio device or no soundfont: the game stays silent
};

class Mci {
public:
    virtual ~Mci() = default;
    // Must return at once: the game calls it from its only thread.
    virtual std::uint32_t SendString(std::string_view command) = 0;
};

}  // namespace kodarashi
