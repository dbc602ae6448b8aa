// Finds the instruments a tune selects and writes a soundfont holding only those.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "sound/file_bytes.h"

namespace kodarashi {

struct SoundfontPreset {
    int bank = 0;  // 128: the percussion kits
    int program = 0;

    auto operator<=>(const SoundfontPreset&) const = default;
};

struct SoundfontNote {
    int key = 0;
    int velocity = 0;

    auto operator<=>(const SoundfontNote&) const = default;
};

using TuneNotes = std::map<SoundfontPreset, std::set<SoundfontNote>>;

// Every preset a synthesizer may select while it plays the tune (a checked Standard MIDI
// File): each program change on a channel that sounds notes, with the bank the synthesizer
// falls back to when that one is missing, and the defaults of a channel that sounds before
// its first program change. Channel 10 plays percussion kits. With each preset go the notes
// (key and velocity) it may be asked to play: every note its channels sound.
TuneNotes TunePresets(std::span<const unsigned char> midi);

// A soundfont cut from another one, read through Read() as a file would be. Only its headers
// are held in memory; its sample data is read from the other file as it is asked for, so that
// a synthesizer loading it holds the only copy.
class SoundfontSubset {
public:
    SoundfontSubset(SoundfontSubset&& other) noexcept = default;
    SoundfontSubset& operator=(SoundfontSubset&&) = delete;
    SoundfontSubset(const SoundfontSubset&) = delete;

    std::uint64_t size() const { return size_; }
    // Copies `count` bytes from `at` to `to`. false: they run past the end, or the file could
    // not be read.
    bool Read(std::uint64_t at, std::size_t count, char* to) const;

private:
    friend class SoundfontIndex;
    explicit SoundfontSubset(FileDescriptor file) : file_(std::move(file)) {}
    void Hold(const std::vector<char>& bytes);
    // `size` bytes of which the first `present` are the file's from `from`, the rest zero.
    void FromFile(std::uint64_t from, std::uint64_t size, std::uint64_t present);

    struct Piece {
        std::uint64_t at = 0;  // where it lies in the subset
        std::uint64_t size = 0;
        std::uint64_t from = 0;     // in held_, or in the file
        std::uint64_t present = 0;  // bytes there are to read from the file; the rest are zero
        bool inFile = false;
    };
    FileDescriptor file_;
    std::uint64_t size_ = 0;
    std::vector<char> held_;
    std::vector<Piece> pieces_;
};

// Which file a soundfont index read, as the system knows it: equal for two reads of the same,
// unchanged file.
struct SoundfontFileIdentity {
    std::uint64_t device = 0, inode = 0, size = 0;
    std::int64_t modified = 0;  // nanoseconds

    auto operator<=>(const SoundfontFileIdentity&) const = default;
};

// The header tables of a SoundFont 2 file's pdta list, each as its bytes.
struct SoundfontTables {
    std::vector<char> phdr, pbag, pmod, pgen, inst, ibag, imod, igen, shdr;
};

// The table of contents of a SoundFont 2 file: its preset, instrument and sample headers,
// and where its sample data lies. Reading it reads no sample data, and at most a few
// megabytes of headers. The file stays open with it, so the cuts made from it read the same
// file even if another has taken its name since.
class SoundfontIndex {
public:
    SoundfontIndex(SoundfontIndex&&) noexcept = default;
    SoundfontIndex& operator=(SoundfontIndex&&) noexcept = default;

    // nullopt: no regular file, not a soundfont, or one whose headers do not hold together or
    // are larger than the format allows. Never blocks on a pipe or device in the file's place.
    static std::optional<SoundfontIndex> Read(const std::string& path);

    // A whole soundfont of the wanted presets that exist here, with those of their zones and
    // their instruments' zones that answer to one of the preset's notes (and the global zones),
    // and the samples those name: all as in the file, in the same order, each sample with the 46
    // data points that follow it in the file, so a synthesizer that reads past a sample's end
    // meets the same data. A synthesizer plays those notes with it exactly as with the whole
    // file. Where such a cut would be larger than the file (samples that overlap), the whole
    // file as it is. nullopt: out of file descriptors.
    std::optional<SoundfontSubset> Subset(const TuneNotes& wanted) const;

    // The file as it is, read through the descriptor this index holds.
    std::optional<SoundfontSubset> Whole() const;

    const SoundfontFileIdentity& Identity() const { return identity_; }

private:
    SoundfontIndex() = default;
    bool ReadChunks(std::uint64_t end);
    std::optional<FileDescriptor> SecondDescriptor() const;

    FileDescriptor file_;
    std::uint64_t fileSize_ = 0;
    SoundfontFileIdentity identity_;
    std::vector<char> info_;  // the INFO list's body
    std::uint64_t samplesAt = 0;
    std::uint32_t sampleWords = 0;
    std::uint64_t extraBitsAt = 0;  // sm24: one byte a data point, when present
    bool hasExtraBits = false;
    SoundfontTables tables_;
};

}  // namespace kodarashi
