// One fuzz input through the soundfont reader: the body shared by the fuzzer and its replay test.
#include "fuzz/soundfont_fuzz_entry.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <vector>

#include "sound/soundfont_subset.h"

namespace kodarashi::fuzz {
namespace {

namespace fs = std::filesystem;

// A folder of our own for the whole process, removed at its end.
class Scratch {
public:
    Scratch() {
        std::string pattern = (fs::temp_directory_path() / "kodarashi-sf-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("soundfont fuzz: cannot make a folder");
        root_ = pattern;
    }
    ~Scratch() {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    std::string File(const char* name) const { return root_ + "/" + name; }

private:
    std::string root_;
};

bool WriteFile(const std::string& path, const void* bytes, std::size_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool written = ::write(fd, bytes, size) == static_cast<ssize_t>(size);
    return ::close(fd) == 0 && written;
}

// What a tune asks of a General MIDI soundfont: a few melody programs, a bank that falls back to
// bank 0, the percussion kit, over soft and loud notes from low to high.
TuneNotes Wanted() {
    const std::set<SoundfontNote> notes{{0, 1}, {36, 100}, {60, 64}, {60, 127}, {100, 20}, {127, 127}};
    TuneNotes wanted;
    for (const SoundfontPreset preset : {SoundfontPreset{0, 0}, SoundfontPreset{0, 1}, SoundfontPreset{0, 48},
                                         SoundfontPreset{8, 1}, SoundfontPreset{128, 0}}) {
        wanted[preset] = notes;
    }
    return wanted;
}

std::optional<std::vector<char>> ReadWhole(const SoundfontSubset& subset) {
    std::vector<char> bytes(static_cast<std::size_t>(subset.size()));
    if (!subset.Read(0, bytes.size(), bytes.data())) return std::nullopt;
    return bytes;
}

}  // namespace

std::string RunSoundfontInput(std::span<const unsigned char> input) {
    static const Scratch scratch;
    const std::string path = scratch.File("input.sf2");
    if (!WriteFile(path, input.data(), input.size())) return "cannot write the input";
    const std::optional<SoundfontIndex> index = SoundfontIndex::Read(path);
    if (!index) return {};

    const std::optional<SoundfontSubset> whole = index->Whole();
    if (!whole) return "no view of the whole file";
    const std::optional<std::vector<char>> wholeBytes = ReadWhole(*whole);
    if (!wholeBytes || wholeBytes->size() != input.size() ||
        (!input.empty() && std::memcmp(wholeBytes->data(), input.data(), input.size()) != 0)) {
        return "the whole file reads back other than it is";
    }

    const std::optional<SoundfontSubset> cut = index->Subset(Wanted());
    if (!cut) return "no cut";
    if (cut->size() > input.size()) return "the cut is larger than the file";
    char past = 0;
    if (cut->Read(cut->size(), 1, &past)) return "a read past the cut's end succeeded";
    const std::optional<std::vector<char>> cutBytes = ReadWhole(*cut);
    if (!cutBytes) return "the cut cannot be read";
    const std::string cutPath = scratch.File("cut.sf2");
    if (!WriteFile(cutPath, cutBytes->data(), cutBytes->size())) return "cannot write the cut";
    if (!SoundfontIndex::Read(cutPath)) return "the cut is no soundfont the reader takes";
    return {};
}

}  // namespace kodarashi::fuzz
