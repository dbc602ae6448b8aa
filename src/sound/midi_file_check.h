// Reads a tune file into memory and refuses what is not a sound Standard MIDI File.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace kodarashi {

// Game tunes are a few kilobytes; anything this big is not one of ours.
inline constexpr std::size_t kMaxMidiFileBytes = 4u << 20;

enum class TuneFileStatus {
    kOk,
    kMissing,  // nothing exists under that name
    kNotMidi,  // not a regular file, unreadable, empty, too large or malformed
};

struct TuneFile {
    TuneFileStatus status = TuneFileStatus::kMissing;
    std::vector<unsigned char> bytes;  // the whole file when status is kOk
};

// Opens path for reading only and takes it whole. Devices, pipes and
// directories are refused before they are opened, so a name can never block
// the caller or stir hardware.
TuneFile ReadTuneFile(const std::string& path, std::size_t maxBytes = kMaxMidiFileBytes);

// A cheap structural check the synthesizer's own loader would also pass: the
// MThd header as it accepts it (length 6, format 0-2, tick division), then as
// many MTrk chunks as declared, each lying wholly inside the data. A truncated
// file fails here instead of going silent later.
bool IsWellFormedMidi(std::span<const unsigned char> data);

}  // namespace kodarashi
