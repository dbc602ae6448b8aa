// Reads a tune file into memory and refuses what is not a sound Standard MIDI File.
#include "sound/midi_file_check.h"

#include <cerrno>
#include <cstdint>

#include <sys/stat.h>
#include <unistd.h>

#include "sound/file_bytes.h"

namespace kodarashi {
namespace {

// The synthesizer's player keeps one track fewer than its table's 128 (it refuses the whole file
// once the table is full) and plays a file of 128 as silence.
constexpr std::uint32_t kMaxTracks = 127;

bool IsPrintableId(const unsigned char* p) {
    for (int i = 0; i < 4; ++i) {
        if (p[i] < 0x20 || p[i] > 0x7e) return false;
    }
    return true;
}

}  // namespace

TuneFile ReadTuneFile(const std::string& path, std::size_t maxBytes) {
    TuneFile file;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        file.status = (errno == ENOENT || errno == ENOTDIR) ? TuneFileStatus::kMissing : TuneFileStatus::kNotMidi;
        return file;
    }
    file.status = TuneFileStatus::kNotMidi;
    if (!S_ISREG(st.st_mode)) return file;

    // Should the name have been swapped for a pipe since stat(), the open still returns at once
    // and is refused.
    std::uint64_t size = 0;
    const FileDescriptor fd = OpenRegularFile(path, size);
    if (!fd.valid() || size == 0 || size > maxBytes) return file;

    std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd.get(), bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return file;
        if (n == 0) break;  // shrank while we read: check what is there
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    if (!IsWellFormedMidi(bytes)) return file;

    file.status = TuneFileStatus::kOk;
    file.bytes = std::move(bytes);
    return file;
}

bool IsWellFormedMidi(std::span<const unsigned char> data) {
    constexpr std::size_t kHeaderBytes = 14;
    if (data.size() < kHeaderBytes) return false;
    const unsigned char* p = data.data();
    if (p[0] != 'M' || p[1] != 'T' || p[2] != 'h' || p[3] != 'd') return false;
    if (Be32(p + 4) != 6) return false;
    if (Be16(p + 8) > 2) return false;
    const std::uint32_t tracks = Be16(p + 10);
    if (tracks == 0 || tracks > kMaxTracks) return false;
    if ((p[12] & 0x80) != 0) return false;  // SMPTE time: the player cannot time it
    if (Be16(p + 12) == 0) return false;

    std::size_t pos = kHeaderBytes;
    std::uint32_t found = 0;
    while (found < tracks) {
        if (data.size() - pos < 8) return false;
        if (!IsPrintableId(p + pos)) return false;
        const bool isTrack = p[pos] == 'M' && p[pos + 1] == 'T' && p[pos + 2] == 'r' && p[pos + 3] == 'k';
        const std::uint32_t length = Be32(p + pos + 4);
        pos += 8;
        if (length > data.size() - pos) return false;
        pos += length;
        if (isTrack) ++found;
    }
    return true;
}

}  // namespace kodarashi
