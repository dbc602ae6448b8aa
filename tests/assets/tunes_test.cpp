// Checks the built tunes' playing times, the keys they sound and the shape of their expression
// curves, with a small Standard MIDI File reader of its own.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Note {
    std::uint64_t tick;
    int channel, key;  // 0-based channel
};

// A value of one channel's expression (CC11), vibrato (CC1) or pitch wheel (128).
struct Curve {
    std::uint64_t tick;
    int channel, control, value;
};

struct SmfSummary {
    int format = 0;
    int ppq = 0;
    std::vector<std::uint64_t> trackEnds;  // tick of each track's last event
    std::vector<bool> trackHasNotes;
    double seconds = 0.0;  // from the start to the last event of any track
    std::vector<Note> notes;
    std::vector<Curve> curves;  // in each track's order, track after track
};

class SmfReader {
public:
    explicit SmfReader(const Bytes& data) : data_(data) {}

    SmfSummary read() {
        SmfSummary s;
        if (tag() != "MThd") fail("no MThd header");
        const std::uint32_t headerLen = be(4);
        if (headerLen < 6) fail("header too short");
        const std::size_t headerEnd = pos_ + headerLen;
        s.format = static_cast<int>(be(2));
        const std::uint32_t trackCount = be(2);
        const std::uint32_t division = be(2);
        // Bit 15 set means SMPTE frames, which our tunes never use.
        if (division & 0x8000u) fail("SMPTE division not supported");
        if (division == 0) fail("zero ticks per quarter note");
        s.ppq = static_cast<int>(division);
        seek(headerEnd);

        std::vector<std::pair<std::uint64_t, std::uint32_t>> tempos;  // tick, microseconds per quarter
        while (pos_ < data_.size()) {
            const std::string id = tag();
            const std::uint32_t chunkLen = be(4);
            const std::size_t chunkEnd = pos_ + chunkLen;
            if (chunkEnd > data_.size()) fail("chunk runs past the end of the file");
            if (id == "MTrk") {
                end_ = chunkEnd;
                bool hasNotes = false;
                s.trackEnds.push_back(readTrack(tempos, hasNotes, s));
                s.trackHasNotes.push_back(hasNotes);
                end_ = data_.size();
            }
            seek(chunkEnd);  // unknown chunk types are skipped, as the format allows
        }
        if (s.trackEnds.size() != trackCount) fail("track count does not match the header");

        // Tempo events apply to every track, in tick order.
        std::stable_sort(tempos.begin(), tempos.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        const std::uint64_t last = s.trackEnds.empty() ? 0 : *std::max_element(s.trackEnds.begin(), s.trackEnds.end());
        double usPerQuarter = 500000.0;  // 120 bpm until told otherwise
        std::uint64_t at = 0;
        double micros = 0.0;
        for (const auto& [tick, tempo] : tempos) {
            if (tick >= last) break;
            micros += static_cast<double>(tick - at) * usPerQuarter / s.ppq;
            at = tick;
            usPerQuarter = tempo;
        }
        micros += static_cast<double>(last - at) * usPerQuarter / s.ppq;
        s.seconds = micros / 1e6;
        return s;
    }

private:
    [[noreturn]] static void fail(const std::string& why) { throw std::runtime_error("bad MIDI file: " + why); }

    std::uint8_t byte() {
        if (pos_ >= end_) fail("unexpected end of data");
        return data_[pos_++];
    }
    std::uint32_t be(int n) {
        std::uint32_t v = 0;
        for (int i = 0; i < n; ++i) v = (v << 8) | byte();
        return v;
    }
    std::uint32_t vlq() {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            const std::uint8_t b = byte();
            v = (v << 7) | (b & 0x7fu);
            if (!(b & 0x80u)) return v;
        }
        fail("variable-length number longer than four bytes");
    }
    std::string tag() {
        std::string t;
        for (int i = 0; i < 4; ++i) t.push_back(static_cast<char>(byte()));
        return t;
    }
    void seek(std::size_t to) {
        if (to > end_) fail("length runs past the end of its chunk");
        pos_ = to;
    }
    std::uint8_t dataByte() {
        const std::uint8_t b = byte();
        if (b & 0x80u) fail("status byte where a data byte belongs");
        return b;
    }

    std::uint64_t readTrack(std::vector<std::pair<std::uint64_t, std::uint32_t>>& tempos, bool& hasNotes,
                            SmfSummary& s) {
        std::uint64_t tick = 0;
        std::uint8_t running = 0;
        while (pos_ < end_) {
            tick += vlq();
            std::uint8_t status = byte();
            if (!(status & 0x80u)) {
                if (!running) fail("running status with no earlier status");
                --pos_;  // running status: that byte was the message's first data byte
                status = running;
            }

            if (status == 0xff) {
                const std::uint8_t type = byte();
                const std::uint32_t len = vlq();
                if (type == 0x51) {
                    if (len != 3) fail("tempo event of the wrong size");
                    tempos.emplace_back(tick, be(3));
                } else {
                    seek(pos_ + len);
                }
                running = 0;  // meta and sysex events cancel running status
                if (type == 0x2f) {
                    if (pos_ != end_) fail("data after end of track");
                    return tick;
                }
            } else if (status == 0xf0 || status == 0xf7) {
                const std::uint32_t len = vlq();
                seek(pos_ + len);
                running = 0;
            } else if (status >= 0xf1) {
                fail("system message inside a track");
            } else {
                running = status;
                const std::uint8_t kind = status & 0xf0u;
                const int channel = status & 0x0f;
                const std::uint8_t first = dataByte();
                if (kind != 0xc0 && kind != 0xd0) {
                    const std::uint8_t second = dataByte();
                    if (kind == 0x90 && second > 0) {
                        hasNotes = true;
                        s.notes.push_back({tick, channel, first});
                    }
                    if (kind == 0xb0 && (first == 1 || first == 11)) s.curves.push_back({tick, channel, first, second});
                    if (kind == 0xe0) s.curves.push_back({tick, channel, 128, first | (second << 7)});
                }
            }
        }
        fail("track has no end-of-track event");
    }

    const Bytes& data_;
    std::size_t pos_ = 0;
    std::size_t end_ = data_.size();
};

SmfSummary readSmf(const Bytes& data) { return SmfReader(data).read(); }

// Fixture builders: they only add chunk headers and lengths, the events are written out by hand.
Bytes chunk(const char* id, const Bytes& body) {
    Bytes out(id, id + 4);
    const auto n = static_cast<std::uint32_t>(body.size());
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(n >> shift));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

Bytes smf(std::uint16_t format, std::uint16_t division, std::initializer_list<Bytes> tracks) {
    Bytes out = chunk("MThd", {static_cast<std::uint8_t>(format >> 8), static_cast<std::uint8_t>(format), 0,
                               static_cast<std::uint8_t>(tracks.size()), static_cast<std::uint8_t>(division >> 8),
                               static_cast<std::uint8_t>(division)});
    for (const Bytes& t : tracks) {
        const Bytes c = chunk("MTrk", t);
        out.insert(out.end(), c.begin(), c.end());
    }
    return out;
}

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

const Bytes kEndOfTrack = {0x00, 0xff, 0x2f, 0x00};

TEST(SmfLength, MatchesHandMadeFiles) {
    struct Case {
        const char* name;
        Bytes file;
        double seconds;
    };
    const Case cases[] = {
        // 192 ticks at 120 bpm, then 96 ticks at 60 bpm: 1 s + 1 s.
        {"tempo change mid-tune",
         smf(0, 96, {{0x00, 0xff, 0x51, 0x03, 0x07, 0xa1, 0x20,                                // 500000 us per quarter
                      0x00, 0x90, 0x3c, 0x40, 0x81, 0x40, 0xff, 0x51, 0x03, 0x0f, 0x42, 0x40,  // delta 192, 1000000 us
                      0x60, 0x80, 0x3c, 0x00, 0x00, 0xff, 0x2f, 0x00}}),
         2.0},
        // Three messages ride on one 0x90 status; misreading them shifts every delta after.
        {"running status",
         smf(0, 96,
             {{0x00, 0x90, 0x3c, 0x40, 0x60, 0x3e, 0x40, 0x60, 0x3c, 0x00, 0x60, 0x3e, 0x00, 0x00, 0xff, 0x2f, 0x00}}),
         1.5},
        // The longer track is not the last one, and the tempo in track 0 governs both.
        {"two tracks of different lengths",
         smf(1, 480,
             {{0x00, 0xff, 0x51, 0x03, 0x03, 0xd0, 0x90,  // 250000 us per quarter
               0x00, 0xff, 0x2f, 0x00},
              {0x00, 0x91, 0x40, 0x50, 0x87, 0x40, 0x81, 0x40, 0x00,  // note-off at 960
               0x00, 0xff, 0x2f, 0x00},
              {0x00, 0x92, 0x43, 0x50, 0x83, 0x60, 0x82, 0x43, 0x00,  // note-off at 480
               0x00, 0xff, 0x2f, 0x00}}),
         0.5},
        // A 130-byte text event (two-byte length) and a sysex are stepped over by their lengths.
        {"long meta and sysex",
         smf(0, 96,
             {concat({{0x00, 0xff, 0x01, 0x81, 0x02},
                      Bytes(130, 'a'),
                      {0x00, 0xf0, 0x03, 0x7e, 0x09, 0xf7, 0x00, 0xc0, 0x4d,   // one-data-byte program change
                       0x00, 0x90, 0x3c, 0x40, 0x83, 0x00, 0x80, 0x3c, 0x00},  // delta 384
                      kEndOfTrack})}),
         2.0},
        // Trailing rests end up as the end-of-track delta; they are part of the tune.
        {"end of track after a delta",
         smf(0, 96, {{0x00, 0x90, 0x3c, 0x40, 0x60, 0x80, 0x3c, 0x00, 0x60, 0xff, 0x2f, 0x00}}), 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(readSmf(c.file).seconds, c.seconds, 1e-9);
    }
}

TEST(SmfLength, RejectsMalformedFiles) {
    const Bytes note = {0x00, 0x90, 0x3c, 0x40, 0x60, 0x80, 0x3c, 0x00};
    const Bytes whole = smf(0, 96, {concat({note, kEndOfTrack})});
    const Bytes truncated(whole.begin(), whole.end() - 3);
    const std::pair<const char*, Bytes> cases[] = {
        {"not a MIDI file", Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96}},
        {"SMPTE division", smf(0, 0xe728, {concat({note, kEndOfTrack})})},
        {"truncated track", truncated},
        {"running status first", smf(0, 96, {concat({{0x00, 0x3c, 0x40}, kEndOfTrack})})},
        {"running status after meta",
         smf(0, 96, {concat({{0x00, 0x90, 0x3c, 0x40, 0x00, 0xff, 0x01, 0x00, 0x60, 0x3c, 0x00}, kEndOfTrack})})},
        {"no end of track", smf(0, 96, {note})},
    };
    for (const auto& [name, file] : cases) {
        SCOPED_TRACE(name);
        EXPECT_THROW(readSmf(file), std::runtime_error);
    }
}

Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

SmfSummary readTune(const char* file) { return readSmf(readFile(std::string(KODARASHI_TUNES_DIR) + "/" + file)); }

TEST(Tunes, PlayForAsLongAsTheirRoleNeeds) {
    constexpr double kOpen = std::numeric_limits<double>::infinity();
    const struct {
        const char* file;
        double minSeconds, maxSeconds;
    } tunes[] = {
        {"kungfu.mid", 120, 150},     // title screen, which may wait for minutes
        {"uyworld.mid", 105, kOpen},  // must outlast the 100 s countdown
        {"lnbintro.mid", 8, 12},      // victory: a jingle, not a piece
        {"haruumi1.mid", 10, 16},     // defeat, heard under the next game's start
    };
    for (const auto& t : tunes) {
        SCOPED_TRACE(t.file);
        SmfSummary s;
        ASSERT_NO_THROW(s = readTune(t.file));
        RecordProperty(t.file, std::to_string(s.seconds));
        EXPECT_GE(s.seconds, t.minSeconds);
        EXPECT_LE(s.seconds, t.maxSeconds);

        // A voice with a bar too many or too few ends away from the others.
        const std::uint64_t last = *std::max_element(s.trackEnds.begin(), s.trackEnds.end());
        int voices = 0;
        for (std::size_t i = 0; i < s.trackEnds.size(); ++i) {
            if (!s.trackHasNotes[i]) continue;
            ++voices;
            EXPECT_EQ(s.trackEnds[i], last) << "track " << i << " is out of step";
        }
        EXPECT_GE(voices, 3);
    }
}

// The carrier notes that place the controllers in time (key 127) must all be gone: with a
// soundfont that has a sample up there they would be heard. Every note left lies where the
// instruments play: the pitched ones on a piano's keys, the drums on the General MIDI kit's.
TEST(Tunes, SoundOnlyKeysTheirInstrumentsPlay) {
    constexpr int kDrums = 9;
    for (const char* file : {"kungfu.mid", "uyworld.mid", "lnbintro.mid", "haruumi1.mid"}) {
        SCOPED_TRACE(file);
        const SmfSummary s = readTune(file);
        ASSERT_FALSE(s.notes.empty());
        for (const Note& n : s.notes) {
            const auto [low, high] = n.channel == kDrums ? std::pair{35, 81} : std::pair{21, 108};
            EXPECT_TRUE(n.key >= low && n.key <= high) << "key " << n.key << " on channel " << n.channel + 1;
        }
    }
    // The title's flute stays at or under E6, where the shakuhachi is still comfortable.
    for (const Note& n : readTune("kungfu.mid").notes) {
        if (n.channel == 0) {
            EXPECT_LE(n.key, 88);
        }
    }
}

// Expression, vibrato and bends move in steps of a 32nd note or finer: a value may jump where a
// note starts on its channel or where two values are written at one moment, and move by its
// smallest unit after a wait (a slow ramp), but never jump after a wait inside a note, which
// is the stair a coarse curve makes. Every tune shapes its lines this way.
TEST(Tunes, ExpressionMovesInSmallSteps) {
    for (const char* file : {"kungfu.mid", "uyworld.mid", "lnbintro.mid", "haruumi1.mid"}) {
        SCOPED_TRACE(file);
        const SmfSummary s = readTune(file);
        std::map<std::pair<int, int>, const Curve*> last;  // by channel and control
        std::set<std::pair<int, std::uint64_t>> starts;    // channel and tick of every note-on
        for (const Note& n : s.notes) starts.insert({n.channel, n.tick});
        int changes = 0;
        for (const Curve& c : s.curves) {
            const Curve*& before = last[{c.channel, c.control}];
            // The wheel's smallest step a listener could hear: 1/128 of its travel, under 2 cents.
            const int unit = c.control == 128 ? 64 : 1;
            if (before && before->value != c.value && c.tick != before->tick) {
                ++changes;
                if (std::abs(c.value - before->value) > unit && !starts.contains({c.channel, c.tick})) {
                    EXPECT_LE(c.tick - before->tick, static_cast<std::uint64_t>(s.ppq / 8))
                        << "channel " << c.channel + 1 << ", control " << c.control << " at tick " << c.tick << ": "
                        << before->value << " to " << c.value;
                }
            }
            before = &c;
        }
        EXPECT_GT(changes, 20) << "the lines are shaped at all";
    }
}

}  // namespace
