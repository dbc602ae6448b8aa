// Small Standard MIDI Files made in code, and scratch folders, for the music tests and benchmark.
#include "sound/midi_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace kodarashi::fixture {
namespace {

// Shifts by 24, 16, 8, then 0, so the high byte goes first: 480 becomes 00 00 01 e0.
void PutBe32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// Gathers seven-bit groups lowest first, then writes them in reverse with the top bit set on all
// but the last: 480 is 3 * 128 + 96, so 83 60. Zero still gives one byte. Four groups hold at most
// 0x0fffffff; higher bits are dropped.
void PutVarLen(std::vector<std::uint8_t>& out, std::uint32_t v) {
    std::uint8_t bytes[4];
    int n = 0;
    do {
        bytes[n++] = static_cast<std::uint8_t>(v & 0x7f);
        v >>= 7;
    } while (v != 0 && n < 4);
    while (n-- > 0) out.push_back(static_cast<std::uint8_t>(bytes[n] | (n > 0 ? 0x80 : 0)));
}

struct Event {
    int tick;
    int order;  // note-offs before note-ons at the same tick
    std::vector<std::uint8_t> data;
};

}  // namespace

std::vector<std::uint8_t> BuildMidi(const std::vector<MidiNote>& notes, int program) {
    std::vector<Event> events;
    events.push_back({0, 0, {0xff, 0x51, 0x03, 0x07, 0xa1, 0x20}});  // 500000 us a quarter
    events.push_back({0, 1, {0xc0, static_cast<std::uint8_t>(program)}});
    for (const MidiNote& note : notes) {
        const auto key = static_cast<std::uint8_t>(note.key);
        events.push_back({note.start, 3, {0x90, key, static_cast<std::uint8_t>(note.velocity)}});
        events.push_back({note.start + note.length, 2, {0x80, key, 0x40}});
    }
    // Without the offs first, a key struck again on the tick its last note ends would be silenced
    // at once. Being stable, the sort leaves chords in the caller's order.
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
        return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
    });

    std::vector<std::uint8_t> track;
    int now = 0;
    for (const Event& event : events) {
        // Each event stores its distance from the one before. The sort keeps this from going
        // negative, provided no note starts before tick 0.
        PutVarLen(track, static_cast<std::uint32_t>(event.tick - now));
        now = event.tick;
        track.insert(track.end(), event.data.begin(), event.data.end());
    }
    PutVarLen(track, 0);
    track.insert(track.end(), {0xff, 0x2f, 0x00});

    std::vector<std::uint8_t> file{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1};
    file.push_back(static_cast<std::uint8_t>(kTicksPerQuarter >> 8));
    file.push_back(static_cast<std::uint8_t>(kTicksPerQuarter & 0xff));
    file.insert(file.end(), {'M', 'T', 'r', 'k'});
    // The chunk's length precedes its bytes, hence the track built apart first.
    PutBe32(file, static_cast<std::uint32_t>(track.size()));
    file.insert(file.end(), track.begin(), track.end());
    return file;
}

std::vector<std::uint8_t> PianoTune(double seconds, int baseKey) {
    std::vector<MidiNote> notes;
    // Two quarters a second, rounded down but at least one: 1.0 gives 2, 0.3 gives 1.
    const int quarters = std::max(1, static_cast<int>(seconds * 2.0));
    for (int i = 0; i < quarters; ++i) {
        // Sounds for 440 of 480 ticks; the key climbs by twos and returns to baseKey every sixth
        // note.
        notes.push_back({i * kTicksPerQuarter, kTicksPerQuarter - 40, baseKey + (i * 2) % 12, 100});
    }
    return BuildMidi(notes, 0);
}

ScratchDir::ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kodarashi-music-XXXXXX").string();
    // mkdtemp fills in the X's within pattern itself, so path_ is taken only afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

ScratchDir::~ScratchDir() {
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path ScratchDir::Write(std::string_view relative, const std::vector<std::uint8_t>& bytes) const {
    // An absolute path here would replace path_ and land outside the folder.
    const std::filesystem::path full = path_ / std::filesystem::path(relative);
    std::filesystem::create_directories(full.parent_path());
    std::ofstream out(full, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + full.string());
    return full;
}

}  // namespace kodarashi::fixture
