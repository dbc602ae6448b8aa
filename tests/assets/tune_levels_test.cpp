// Renders the built tunes offline through the game's own mixer and checks their balance:
// the four tunes about equally loud (-20 LUFS) and never clipping, not even two at once,
// and the lines that double or answer a tune's melody loud enough to be heard against it. The levels were set by ear
// and by measurement against TimGM6mb, so the checks run only with that soundfont.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "assets/loudness.h"
#include "sound/fluid_mci.h"
#include "sound/midi_fixture.h"

namespace kodarashi {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr int kRate = 44100;  // the synthesizer's rate
const char* const kSoundfont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

Bytes ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path.string());
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Walks every event of a Standard MIDI File. Returns the playing time in seconds; with
// keepChannel set, turns every other channel's note-ons into note-offs (velocity 0) in place.
double Walk(Bytes& file, std::optional<int> keepChannel = std::nullopt) {
    std::size_t pos = 0;
    auto byte = [&] {
        if (pos >= file.size()) throw std::runtime_error("MIDI file ends early");
        return file[pos++];
    };
    auto be = [&](int n) {
        std::uint32_t v = 0;
        for (int i = 0; i < n; ++i) v = (v << 8) | byte();
        return v;
    };
    auto vlq = [&] {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            const std::uint8_t b = byte();
            v = (v << 7) | (b & 0x7fu);
            if (!(b & 0x80u)) return v;
        }
        throw std::runtime_error("variable-length number too long");
    };
    if (be(4) != 0x4d546864u) throw std::runtime_error("no MThd");
    const std::uint32_t headerLen = be(4);
    const std::size_t headerEnd = pos + headerLen;
    be(4);  // format and track count
    const std::uint32_t ppq = be(2);
    if (ppq == 0 || (ppq & 0x8000u)) throw std::runtime_error("unsupported division");
    pos = headerEnd;

    std::map<std::uint64_t, std::uint32_t> tempos;  // tick -> microseconds per quarter
    std::uint64_t last = 0;
    while (pos + 8 <= file.size()) {
        const std::uint32_t id = be(4);
        const std::uint32_t len = be(4);
        const std::size_t end = pos + len;
        if (id != 0x4d54726bu) {  // not MTrk
            pos = end;
            continue;
        }
        std::uint64_t tick = 0;
        std::uint8_t running = 0;
        while (pos < end) {
            tick += vlq();
            std::uint8_t status = byte();
            if (!(status & 0x80u)) {
                --pos;
                status = running;
            }
            if (status == 0xff) {
                const std::uint8_t type = byte();
                const std::uint32_t len = vlq();
                if (type == 0x51 && len == 3)
                    tempos[tick] = be(3);
                else
                    pos += len;
                running = 0;
            } else if (status == 0xf0 || status == 0xf7) {
                pos += vlq();
                running = 0;
            } else if (status & 0x80u) {
                running = status;
                const std::uint8_t kind = status & 0xf0u;
                const std::size_t data = pos;
                pos += (kind == 0xc0 || kind == 0xd0) ? 1 : 2;
                if (pos > end) throw std::runtime_error("event runs past its track");
                if (kind == 0x90 && keepChannel && (status & 0x0f) != *keepChannel) file[data + 1] = 0;
            } else {
                throw std::runtime_error("running status with no status");
            }
        }
        last = std::max(last, tick);
    }
    double micros = 0.0, usPerQuarter = 500000.0;
    std::uint64_t at = 0;
    for (const auto& [tick, tempo] : tempos) {
        if (tick >= last) break;
        micros += static_cast<double>(tick - at) * usPerQuarter / ppq;
        at = tick;
        usPerQuarter = tempo;
    }
    return (micros + static_cast<double>(last - at) * usPerQuarter / ppq) / 1e6;
}

struct Render {
    std::vector<float> left, right;

    double Db(double from, double to) const {
        const auto a = std::min(left.size(), static_cast<std::size_t>(from * kRate));
        const auto b = std::min(left.size(), static_cast<std::size_t>(to * kRate));
        double sum = 0.0;
        for (std::size_t i = a; i < b; ++i) sum += double{left[i]} * left[i] + double{right[i]} * right[i];
        return b > a ? 10.0 * std::log10(sum / (2.0 * static_cast<double>(b - a)) + 1e-30) : -300.0;
    }
    double PeakDb() const {
        float peak = 0.0f;
        for (std::size_t i = 0; i < left.size(); ++i) peak = std::max({peak, std::fabs(left[i]), std::fabs(right[i])});
        return 20.0 * std::log10(double{peak} + 1e-30);
    }
};

class TuneLevels : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(kSoundfont)) GTEST_SKIP() << "the levels are set against " << kSoundfont;
    }

    static std::filesystem::path Tune(const std::string& name) {
        return std::filesystem::path(KODARASHI_TUNES_DIR) / name;
    }

    // The first `seconds` of a tune, or of one channel of it (0-based), rendered offline.
    Render Play(const std::string& name, double seconds, std::optional<int> channel = std::nullopt,
                bool trimSoundfont = true) {
        std::filesystem::path path = Tune(name);
        if (channel) {
            Bytes file = ReadFile(path);
            Walk(file, channel);
            path = scratch_.Write("ch" + std::to_string(*channel) + "-" + name, file);
        }
        FluidMciOptions options;
        options.audioOutput = false;
        options.soundfonts = {kSoundfont};
        options.trimSoundfont = trimSoundfont;
        FluidMci mci(options);
        const std::uint32_t code = mci.SendString("play " + path.string());
        mci.WaitIdle();
        EXPECT_EQ(code, 0u) << path;
        const auto frames = static_cast<std::size_t>(seconds * kRate);
        Render r{std::vector<float>(frames), std::vector<float>(frames)};
        mci.RenderOffline(r.left, r.right);
        return r;
    }

    fixture::ScratchDir scratch_;
};

TEST_F(TuneLevels, FourTunesAlikeInLoudnessAndNoneClips) {
    // As rendered, and through a 150 Hz high pass, as laptop and phone speakers play them: a tune
    // whose weight lies in the bass must not fall behind the others there.
    struct Spread {
        const char* what;
        double loudest = -300.0, quietest = 0.0;
    } rendered{"as rendered"}, small{"through the high pass"};
    double loudest = -300.0, quietest = 0.0;
    for (const char* name : {"kungfu.mid", "uyworld.mid", "lnbintro.mid", "haruumi1.mid"}) {
        SCOPED_TRACE(name);
        Bytes file = ReadFile(Tune(name));
        const double seconds = Walk(file);
        const Render r = Play(name, seconds + 3.0);  // and the last notes' release
        const double db = r.Db(0.0, seconds);
        const double lufs = loudness::IntegratedLufs(r.left, r.right, kRate);
        const double smallLufs = loudness::IntegratedLufs(loudness::HighPassed(r.left, kRate, 150),
                                                          loudness::HighPassed(r.right, kRate, 150), kRate);
        RecordProperty(name, std::to_string(db));
        RecordProperty(std::string(name) + " LUFS", std::to_string(lufs));
        RecordProperty(std::string(name) + " LUFS above 150 Hz", std::to_string(smallLufs));
        const double truePeak = loudness::TruePeakDb(r.left, r.right);
        RecordProperty(std::string(name) + " dBTP", std::to_string(truePeak));
        EXPECT_GT(db, -40.0) << "hardly audible";
        EXPECT_LT(r.PeakDb(), -1.0) << "too close to clipping";
        EXPECT_LE(truePeak, -1.0) << "overs between the samples";
        EXPECT_NEAR(lufs, -20.0, 1.5) << "integrated loudness";
        EXPECT_NEAR(smallLufs, -20.0, 1.5) << "integrated loudness through the high pass";
        loudest = std::max(loudest, db);
        quietest = std::min(quietest, db);
        for (auto [spread, value] : {std::pair{&rendered, lufs}, std::pair{&small, smallLufs}}) {
            spread->loudest = std::max(spread->loudest, value);
            spread->quietest = std::min(spread->quietest, value);
        }
    }
    EXPECT_LE(loudest - quietest, 3.0) << "RMS over each tune's length, dBFS: " << quietest << " to " << loudest;
    for (const Spread& s : {rendered, small}) {
        EXPECT_LE(s.loudest - s.quietest, 2.0) << "LUFS " << s.what << ": " << s.quietest << " to " << s.loudest;
    }
}

// A game lost and the next one won within the lament's length: the fanfare starts over the
// lament's fade (each on its own synthesizer, summed by the mixer) and must not clip either.
TEST_F(TuneLevels, VictoryOverTheLamentStaysUnderClipping) {
    Bytes defeat = ReadFile(Tune("haruumi1.mid")), victory = ReadFile(Tune("lnbintro.mid"));
    const double defeatSeconds = Walk(defeat), victorySeconds = Walk(victory) + 3.0;
    double worst = -300.0, worstAt = 0.0;
    for (double at = 0.0; at <= defeatSeconds + 1.0; at += 1.0) {
        FluidMciOptions options;
        options.audioOutput = false;
        options.soundfonts = {kSoundfont};
        FluidMci mci(options);
        ASSERT_EQ(mci.SendString("play " + Tune("haruumi1.mid").string()), 0u);
        mci.WaitIdle();
        const auto lead = static_cast<std::size_t>(at * kRate);
        Render r{std::vector<float>(lead), std::vector<float>(lead)};
        mci.RenderOffline(r.left, r.right);
        ASSERT_EQ(mci.SendString("play " + Tune("lnbintro.mid").string()), 0u);
        mci.WaitIdle();
        // Only the stretch from the fanfare's start: the lament alone is checked above.
        const auto frames = static_cast<std::size_t>(victorySeconds * kRate);
        r.left.assign(frames, 0.0f);
        r.right.assign(frames, 0.0f);
        mci.RenderOffline(r.left, r.right);
        const double peak = loudness::TruePeakDb(r.left, r.right);
        if (peak > worst) {
            worst = peak;
            worstAt = at;
        }
    }
    EXPECT_LE(worst, -1.0) << "dBTP with the fanfare starting " << worstAt << " s into the lament";
}

// The meter itself, against figures the loudness standard gives: a full-scale 997 Hz tone in
// both channels reads 0 LUFS, the gates ignore silence, and a tone whose samples all fall
// 3 dB under its crests still shows its crests as the true peak.
TEST(LoudnessMeter, ReadsKnownSignals) {
    constexpr double pi = 3.14159265358979323846;
    auto tone = [](double amplitude, double hz, double phase, double seconds, double silence) {
        Render r;
        const auto sounding = static_cast<std::size_t>(seconds * kRate);
        const auto total = sounding + static_cast<std::size_t>(silence * kRate);
        for (std::size_t i = 0; i < total; ++i) {
            const double x =
                i < sounding ? amplitude * std::sin(2 * pi * hz * static_cast<double>(i) / kRate + phase) : 0;
            r.left.push_back(static_cast<float>(x));
            r.right.push_back(static_cast<float>(x));
        }
        return r;
    };
    const struct {
        const char* what;
        Render signal;
        std::optional<double> lufs;
        double lufsWithin, samplePeakDb, truePeakDb;
    } cases[] = {
        {"-20 dBFS tone", tone(0.1, 997, 0, 5, 0), -20.0, 0.05, -20.0, -20.0},
        // Ungated, the silence would take 3 LU off; only the blocks across the tone's end count.
        {"the same with as long a silence after it", tone(0.1, 997, 0, 5, 5), -20.0, 0.3, -20.0, -20.0},
        {"a quarter of the rate, sampled 45 degrees off its crests", tone(0.5, kRate / 4.0, pi / 4, 5, 0), std::nullopt,
         0, -9.03, -6.02},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.lufs) {
            EXPECT_NEAR(loudness::IntegratedLufs(c.signal.left, c.signal.right, kRate), *c.lufs, c.lufsWithin);
        }
        EXPECT_NEAR(c.signal.PeakDb(), c.samplePeakDb, 0.05);
        EXPECT_NEAR(loudness::TruePeakDb(c.signal.left, c.signal.right), c.truePeakDb, 0.1);
    }
}

// Each tune's synthesizer holds only the zones and samples its notes reach; from the first note
// to the last one's release it must sound exactly as with the whole soundfont.
TEST_F(TuneLevels, EveryTuneSoundsTheSameWithOnlyWhatItsNotesReach) {
    for (const char* name : {"kungfu.mid", "uyworld.mid", "lnbintro.mid", "haruumi1.mid"}) {
        SCOPED_TRACE(name);
        Bytes file = ReadFile(Tune(name));
        const double seconds = Walk(file) + 3.0;
        const Render trimmed = Play(name, seconds);
        const Render whole = Play(name, seconds, std::nullopt, false);
        EXPECT_GT(trimmed.Db(0.0, seconds), -40.0) << "the tune is heard at all";
        EXPECT_TRUE(trimmed.left == whole.left && trimmed.right == whole.right);
    }
}

TEST_F(TuneLevels, AccompanyingLinesAreHeardAgainstTheMelody) {
    // A line's level against the melody's, RMS over the bars where it doubles or answers it.
    // Channels are 0-based; times are the bars' starts and ends at each tune's tempo.
    const struct {
        const char* what;
        const char* tune;
        double from, to;
        int line, melody;
        double minDb, maxDb;  // line minus melody
    } cases[] = {
        {"title, A': the koto's counter-line", "kungfu.mid", 20 * 240.0 / 126, 28 * 240.0 / 126, 1, 0, -12, 0},
        {"title, interlude: the strings under the flute", "kungfu.mid", 28 * 240.0 / 126, 36 * 240.0 / 126, 3, 0, -12,
         0},
        {"title, B': the koto answering the flute", "kungfu.mid", 36 * 240.0 / 126, 44 * 240.0 / 126, 1, 0, -12, 0},
        {"title, last A: the koto's counter-line", "kungfu.mid", 56 * 240.0 / 126, 60 * 240.0 / 126, 1, 0, -12, 0},
        {"world, B: the strings doubling the koto", "uyworld.mid", 20 * 240.0 / 112, 28 * 240.0 / 112, 3, 1, -12, 0},
        {"world, second A: the flute's descant", "uyworld.mid", 36 * 240.0 / 112, 52 * 240.0 / 112, 0, 1, -12, 0},
        {"victory: the brass leads the fanfare", "lnbintro.mid", 0, 4 * 240.0 / 116, 0, 1, 0, 12},
        {"defeat: the strings under the lone flute", "haruumi1.mid", 0, 3 * 240.0 / 56, 2, 0, -12, -4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const double line = Play(c.tune, c.to, c.line).Db(c.from, c.to);
        const double melody = Play(c.tune, c.to, c.melody).Db(c.from, c.to);
        EXPECT_GE(line - melody, c.minDb) << "line " << line << " dBFS, melody " << melody << " dBFS";
        EXPECT_LE(line - melody, c.maxDb) << "line " << line << " dBFS, melody " << melody << " dBFS";
    }
}

// TimGM6mb's shakuhachi sags some 7 dB under its held level after the attack, until its loop
// begins (0.3 to 0.55 s at A5, 0.33 to 0.75 s at E5): a held note whose expression does not
// rise through that stretch dips, then swells late.
TEST_F(TuneLevels, HeldFluteNotesDoNotDipAfterTheirAttack) {
    const struct {
        const char* what;
        const char* tune;
        int flute;                             // 0-based channel
        double start, sagFrom, sagTo, heldTo;  // the note's start, then seconds after it
    } cases[] = {
        {"title: the opening A5", "kungfu.mid", 0, 0.0, 0.3, 0.55, 1.9},
        {"defeat: the E5 of bar 2", "haruumi1.mid", 0, 8 * 30.0 / 56, 0.33, 0.75, 2.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Render r = Play(c.tune, c.start + c.heldTo, c.flute);
        const double sag = r.Db(c.start + c.sagFrom, c.start + c.sagTo);
        const double held = r.Db(c.start + c.sagTo + 0.2, c.start + c.heldTo);
        EXPECT_GE(sag - held, -2.5) << "after the attack " << sag << " dBFS, held " << held << " dBFS";
    }
}

}  // namespace
}  // namespace kodarashi
