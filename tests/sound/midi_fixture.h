// Small Standard MIDI Files made in code, and scratch folders, for the music tests and benchmark.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kodarashi::fixture {

struct MidiNote {
    int start = 0;   // ticks
    int length = 0;  // ticks
    int key = 60;
    int velocity = 100;
};

inline constexpr int kTicksPerQuarter = 480;  // at 120 bpm: 960 ticks a second

// A format-0 file: tempo 120 bpm, the program on channel 0, the notes, end of track.
std::vector<std::uint8_t> BuildMidi(const std::vector<MidiNote>& notes, int program = 0);

// Piano notes on every quarter (twice a second) for about `seconds`, walking
// up from baseKey, so any stretch of it is audible.
std::vector<std::uint8_t> PianoTune(double seconds, int baseKey = 60);

// A fresh folder under the system's temporary one, removed with its contents.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Writes bytes to path()/relative (making folders) and returns the full path.
    std::filesystem::path Write(std::string_view relative, const std::vector<std::uint8_t>& bytes) const;

private:
    std::filesystem::path path_;
};

}  // namespace kodarashi::fixture
