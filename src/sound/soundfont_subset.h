// Finds the instruments a tune selects and writes a soundfont holding only those.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace kodarashi {

struct SoundfontPreset {
    int bank = 0;  // 128: the percussion kits
    int program = 0;

    auto operator<=>(const SoundfontPreset&) const = default;
};

// Every preset a synthesizer may select while it plays the tune (a checked Standard MIDI
// File): each program change on a channel that sounds notes, with the bank the synthesizer
// falls back to when that one is missing, and the defaults of a channel that sounds before
// its first program change. Channel 10 plays percussion kits.
std::set<SoundfontPreset> TunePresets(std::span<const unsigned char> midi);

// The table of contents of a SoundFont 2 file: its preset, instrument and sample headers,
// and where its sample data lies. Reading it reads no sample data.
class SoundfontIndex {
public:
    // nullopt: not a soundfont, or one whose headers do not hold together.
    static std::optional<SoundfontIndex> Read(const std::string& path);

    // A whole soundfont of the wanted presets that exist here: their zones, instruments and
    // samples as in the file, in the same order, each sample with the 46 data points that
    // follow it in the file, so a synthesizer that reads past a sample's end meets the same
    // data. A synthesizer plays a tune with it exactly as with the whole file. nullopt: the
    // file can no longer be read.
    std::optional<std::vector<char>> Subset(const std::set<SoundfontPreset>& wanted) const;

    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::vector<char> info_;  // the INFO list's body
    std::uint64_t samplesAt = 0;
    std::uint32_t sampleWords = 0;
    std::uint64_t extraBitsAt = 0;  // sm24: one byte a data point, when present
    bool hasExtraBits = false;
    std::vector<char> phdr_, pbag_, pmod_, pgen_, inst_, ibag_, imod_, igen_, shdr_;
};

}  // namespace kodarashi
