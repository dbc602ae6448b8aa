// Tests the soundfont reader and the media layer over hostile soundfonts written here from the format's layout.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define KODARASHI_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KODARASHI_ASAN 1
#endif
#endif
#ifdef KODARASHI_ASAN
// The sanitizers' runtime has it; GCC ships no header that declares it.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

#include "sound/fluid_mci.h"
#include "sound/midi_fixture.h"
#include "sound/soundfont_subset.h"

namespace kodarashi {
namespace {

using fixture::PianoTune;
using fixture::ScratchDir;

using Bytes = std::vector<std::uint8_t>;

// --- a small soundfont writer ---

constexpr std::uint16_t kInstrument = 41, kKeyRange = 43, kSampleId = 53, kSampleModes = 54;

struct Generator {
    std::uint16_t oper = 0;
    std::uint16_t amount = 0;
};
// A key or velocity range's amount: its low and high bytes.
constexpr std::uint16_t Range(int low, int high) { return static_cast<std::uint16_t>(low | (high << 8)); }

struct Header {  // a preset or an instrument: its zones, each a list of generators
    int program = 0;
    int bank = 0;
    std::vector<std::vector<Generator>> zones;
};

struct SampleHeader {
    std::uint32_t start = 0, end = 0, loopStart = 0, loopEnd = 0;
    int key = 60;
};

void Put16(Bytes& to, std::uint32_t v) { to.insert(to.end(), {std::uint8_t(v), std::uint8_t(v >> 8)}); }
void Put32(Bytes& to, std::uint32_t v) {
    Put16(to, v & 0xffff);
    Put16(to, v >> 16);
}
void PutName(Bytes& to, const std::string& name) {
    Bytes field(20, 0);
    std::memcpy(field.data(), name.data(), std::min<std::size_t>(name.size(), 19));
    to.insert(to.end(), field.begin(), field.end());
}
void PutChunk(Bytes& to, const char* id, const Bytes& body) {
    to.insert(to.end(), id, id + 4);
    Put32(to, static_cast<std::uint32_t>(body.size()));
    to.insert(to.end(), body.begin(), body.end());
    if (body.size() % 2 != 0) to.push_back(0);
}
Bytes ListBody(const char* kind) { return Bytes(kind, kind + 4); }

// A SoundFont 2 file as the format lays it out: INFO, the sample data, then the nine header
// tables, each closed by its terminal record.
struct Soundfont {
    std::vector<std::int16_t> data;
    std::vector<SampleHeader> samples;
    std::vector<Header> instruments;
    std::vector<Header> presets;

    // The tables of one layer: its headers, zones and generators, with no modulators.
    static void PutLayer(const std::vector<Header>& headers, bool isPreset, Bytes& hdr, Bytes& bag, Bytes& mod,
                         Bytes& gen) {
        std::uint32_t zones = 0, gens = 0;
        for (const Header& h : headers) {
            PutName(hdr, isPreset ? "preset" : "instrument");
            if (isPreset) {
                Put16(hdr, static_cast<std::uint32_t>(h.program));
                Put16(hdr, static_cast<std::uint32_t>(h.bank));
            }
            Put16(hdr, zones);
            if (isPreset) hdr.insert(hdr.end(), 12, 0);
            for (const auto& zone : h.zones) {
                Put16(bag, gens);
                Put16(bag, 0);
                for (const Generator& g : zone) {
                    Put16(gen, g.oper);
                    Put16(gen, g.amount);
                }
                gens += static_cast<std::uint32_t>(zone.size());
                ++zones;
            }
        }
        PutName(hdr, isPreset ? "EOP" : "EOI");
        if (isPreset) hdr.insert(hdr.end(), 4, 0);
        Put16(hdr, zones);
        if (isPreset) hdr.insert(hdr.end(), 12, 0);
        Put16(bag, gens);
        Put16(bag, 0);
        mod.insert(mod.end(), 10, 0);
        gen.insert(gen.end(), 4, 0);
    }

    Bytes Write() const {
        Bytes info = ListBody("INFO");
        PutChunk(info, "ifil", {2, 0, 1, 0});
        PutChunk(info, "INAM", {'h', 'o', 's', 't', 'i', 'l', 'e', 0});
        Bytes smpl;
        for (std::int16_t point : data) Put16(smpl, static_cast<std::uint16_t>(point));
        Bytes sdta = ListBody("sdta");
        PutChunk(sdta, "smpl", smpl);
        Bytes phdr, pbag, pmod, pgen, inst, ibag, imod, igen, shdr;
        PutLayer(presets, true, phdr, pbag, pmod, pgen);
        PutLayer(instruments, false, inst, ibag, imod, igen);
        for (const SampleHeader& s : samples) {
            PutName(shdr, "sample");
            for (std::uint32_t v : {s.start, s.end, s.loopStart, s.loopEnd, 44100u}) Put32(shdr, v);
            shdr.insert(shdr.end(), {static_cast<std::uint8_t>(s.key), 0});
            Put16(shdr, 0);  // no stereo partner
            Put16(shdr, 1);  // mono
        }
        PutName(shdr, "EOS");
        shdr.insert(shdr.end(), 26, 0);
        Bytes pdta = ListBody("pdta");
        for (const auto& [id, table] : std::vector<std::pair<const char*, const Bytes*>>{{"phdr", &phdr},
                                                                                         {"pbag", &pbag},
                                                                                         {"pmod", &pmod},
                                                                                         {"pgen", &pgen},
                                                                                         {"inst", &inst},
                                                                                         {"ibag", &ibag},
                                                                                         {"imod", &imod},
                                                                                         {"igen", &igen},
                                                                                         {"shdr", &shdr}}) {
            PutChunk(pdta, id, *table);
        }
        Bytes body = ListBody("sfbk");
        PutChunk(body, "LIST", info);
        PutChunk(body, "LIST", sdta);
        PutChunk(body, "LIST", pdta);
        Bytes file;
        PutChunk(file, "RIFF", body);
        return file;
    }
};

constexpr std::uint32_t kPoints = 2000;
constexpr std::uint32_t kGuard = 46;

// One looped sine for piano, program 0: the instrument's one zone loops sample 0.
Soundfont Plain() {
    Soundfont font;
    for (std::uint32_t i = 0; i < kPoints; ++i) {
        font.data.push_back(static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * i * 441.0 / 44100)));
    }
    font.data.resize(kPoints + kGuard);
    font.samples = {{0, kPoints, 100, 1900}};
    font.instruments = {{0, 0, {{{kSampleModes, 1}, {kSampleId, 0}}}}};
    font.presets = {{0, 0, {{{kInstrument, 0}}}}};
    return font;
}

// A second sample an octave up and an instrument that plays it: heard, it changes the sound.
Soundfont WithOctaveInstrument() {
    Soundfont font = Plain();
    font.samples.push_back({0, kPoints, 100, 1900, 48});
    font.instruments.push_back({0, 0, {{{kSampleModes, 1}, {kSampleId, 1}}}});
    return font;
}

// Where a chunk's size field lies: the n-th chunk of that id.
std::size_t SizeFieldOf(const Bytes& file, const char* id, int nth = 0) {
    for (std::size_t at = 0; at + 8 <= file.size(); ++at) {
        if (std::memcmp(file.data() + at, id, 4) == 0 && nth-- == 0) return at + 4;
    }
    ADD_FAILURE() << "no " << id << " chunk";
    return 0;
}

Bytes WithSize(Bytes file, std::size_t field, std::uint32_t size) {
    for (int i = 0; i < 4; ++i) file[field + i] = static_cast<std::uint8_t>(size >> (8 * i));
    return file;
}

// --- rendering ---

struct Heard {
    std::uint32_t code = 0;
    std::vector<float> left, right;

    double Rms() const {
        double sum = 0;
        for (std::size_t i = 0; i < left.size(); ++i) sum += double{left[i]} * left[i] + double{right[i]} * right[i];
        return std::sqrt(sum / (2.0 * static_cast<double>(left.size())));
    }
    double MaxDifference(const Heard& other) const {
        double most = 0;
        for (std::size_t i = 0; i < left.size(); ++i) {
            most = std::max(
                {most, std::fabs(double{left[i]} - other.left[i]), std::fabs(double{right[i]} - other.right[i])});
        }
        return most;
    }
};

constexpr double kAudible = 1e-3;
constexpr double kSilent = 1e-5;

// Two plays of a tune through the media layer with only this soundfont: the second one's code
// tells whether the soundfont was refused, and its second of sound is returned.
Heard PlayWith(const ScratchDir& dir, const std::filesystem::path& soundfont, bool trim) {
    FluidMciOptions options;
    options.audioOutput = false;
    options.soundfonts = {soundfont.string()};
    options.trimSoundfont = trim;
    FluidMci mci(options);
    const std::string play = "play " + dir.path().string() + "\\t.mid";
    mci.SendString(play);
    mci.WaitIdle();
    Heard heard;
    heard.code = mci.SendString(play);
    mci.WaitIdle();
    heard.left.resize(44100);
    heard.right.resize(44100);
    mci.RenderOffline(heard.left, heard.right);
    return heard;
}

// --- the reader and the media layer over each hostile soundfont ---

enum class Outcome {
    kRefused,    // no soundfont: the game goes on silent
    kAsPlain,    // plays, trimmed and whole, exactly as the plain soundfont does
    kSameWhole,  // plays, trimmed exactly as whole
};

struct HostileCase {
    std::string label;
    Bytes file;
    Outcome outcome;
};

std::vector<HostileCase> HostileCases() {
    const Bytes plain = Plain().Write();
    std::vector<HostileCase> cases{{"the plain soundfont", plain, Outcome::kAsPlain}};
    for (std::uint32_t size = 0; size < 4; ++size) {
        // The size minus the list's kind once wrapped around to 4 GB and ended the game.
        const Bytes bare{'R',
                         'I',
                         'F',
                         'F',
                         16,
                         0,
                         0,
                         0,
                         's',
                         'f',
                         'b',
                         'k',
                         'L',
                         'I',
                         'S',
                         'T',
                         static_cast<std::uint8_t>(size),
                         0,
                         0,
                         0,
                         'I',
                         'N',
                         'F',
                         'O'};
        cases.push_back({"24 bytes, an INFO list of size " + std::to_string(size), bare, Outcome::kRefused});
        cases.push_back({"INFO list of size " + std::to_string(size), WithSize(plain, SizeFieldOf(plain, "LIST"), size),
                         Outcome::kRefused});
    }
    cases.push_back({"a list past the end of the file", WithSize(plain, SizeFieldOf(plain, "LIST", 2), 0xfffffff0u),
                     Outcome::kRefused});
    cases.push_back({"a table past the end of its list", WithSize(plain, SizeFieldOf(plain, "shdr"), 0xfffffffeu),
                     Outcome::kRefused});
    // A little past its list, and still inside the file: the sample data would run into the headers.
    const std::size_t smpl = SizeFieldOf(plain, "smpl");
    const std::uint32_t smplSize = plain[smpl] | plain[smpl + 1] << 8 | plain[smpl + 2] << 16 | plain[smpl + 3] << 24;
    cases.push_back(
        {"sample data a little past the end of its list", WithSize(plain, smpl, smplSize + 64), Outcome::kRefused});
    cases.push_back({"a table of part of a record", WithSize(plain, SizeFieldOf(plain, "pbag"), 3), Outcome::kRefused});
    cases.push_back({"cut off in its headers", Bytes(plain.begin(), plain.end() - 30), Outcome::kRefused});

    // Two links in one zone: the synthesizer plays the first and drops the rest.
    Soundfont twoInstruments = WithOctaveInstrument();
    twoInstruments.presets[0].zones[0] = {{kInstrument, 0}, {kInstrument, 1}};
    cases.push_back({"two instrument generators in a preset zone", twoInstruments.Write(), Outcome::kAsPlain});
    Soundfont twoSamples = WithOctaveInstrument();
    twoSamples.instruments[0].zones[0] = {{kSampleModes, 1}, {kSampleId, 0}, {kSampleId, 1}};
    cases.push_back({"two sample generators in an instrument zone", twoSamples.Write(), Outcome::kAsPlain});
    Soundfont secondNamesNone = Plain();
    secondNamesNone.presets[0].zones[0] = {{kInstrument, 0}, {kInstrument, 9}};
    cases.push_back({"a second instrument generator naming none", secondNamesNone.Write(), Outcome::kAsPlain});
    // A key range the synthesizer ignores: it is not the zone's first generator.
    Soundfont lateKeyRange = Plain();
    lateKeyRange.instruments[0].zones[0] = {{kSampleModes, 1}, {kKeyRange, Range(100, 127)}, {kSampleId, 0}};
    cases.push_back({"a key range after another generator", lateKeyRange.Write(), Outcome::kAsPlain});

    Soundfont noSuchInstrument = Plain();
    noSuchInstrument.presets[0].zones[0] = {{kInstrument, 3}};
    cases.push_back({"a zone naming no instrument that exists", noSuchInstrument.Write(), Outcome::kRefused});
    Soundfont sampleTooLong = Plain();
    sampleTooLong.samples[0].end = kPoints + kGuard + 1;
    cases.push_back({"a sample past the sample data", sampleTooLong.Write(), Outcome::kRefused});

    // Samples sharing their data, each reached by every note: a cut would hold it once for each.
    Soundfont shared = Plain();
    shared.instruments[0].zones.clear();
    shared.samples.clear();
    for (std::uint16_t s = 0; s < 24; ++s) {
        shared.samples.push_back({0, kPoints, 100, 1900, 60 + s % 3});
        shared.instruments[0].zones.push_back({{kSampleModes, 1}, {kSampleId, s}});
    }
    cases.push_back({"samples sharing their data", shared.Write(), Outcome::kSameWhole});
    return cases;
}

TEST(HostileSoundfontTest, ReaderAndMediaLayerRefuseOrPlayAsTheSynthesizerWould) {
    ScratchDir dir;
    dir.Write("t.mid", PianoTune(2.0));
    const std::filesystem::path plainPath = dir.Write("plain.sf2", Plain().Write());
    const Heard plain = PlayWith(dir, plainPath, false);
    ASSERT_EQ(plain.code, kMciOk);
    ASSERT_GT(plain.Rms(), kAudible);

    for (const HostileCase& c : HostileCases()) {
        SCOPED_TRACE(c.label);
        const std::filesystem::path path = dir.Write("hostile.sf2", c.file);
        const std::optional<SoundfontIndex> index = SoundfontIndex::Read(path.string());
        EXPECT_EQ(index.has_value(), c.outcome != Outcome::kRefused);
        if (index) {
            const std::optional<SoundfontSubset> subset = index->Subset(TunePresets(PianoTune(2.0)));
            ASSERT_TRUE(subset.has_value());
            std::vector<char> bytes(subset->size());
            EXPECT_TRUE(subset->Read(0, bytes.size(), bytes.data()));
        }
        const Heard trimmed = PlayWith(dir, path, true);
        if (c.outcome == Outcome::kRefused) {
            EXPECT_EQ(trimmed.code, kMciNoSoundOutput);
            EXPECT_LT(trimmed.Rms(), kSilent);
            continue;
        }
        const Heard whole = PlayWith(dir, path, false);
        EXPECT_EQ(trimmed.code, kMciOk);
        EXPECT_GT(trimmed.Rms(), kAudible);
        EXPECT_EQ(trimmed.MaxDifference(whole), 0.0) << "the cut sounds other than the whole soundfont";
        if (c.outcome == Outcome::kAsPlain) {
            EXPECT_EQ(whole.MaxDifference(plain), 0.0) << "not played as the synthesizer plays it";
        }
    }
}

// A size field of hundreds of megabytes over a hole in a sparse file: refused without holding it.
// Peak memory once rose by gigabytes at every tune.
TEST(HostileSoundfontTest, HugeChunksAreRefusedWithoutBeingHeld) {
    const Bytes plain = Plain().Write();
    const std::size_t infoEnd = SizeFieldOf(plain, "LIST", 1) - 4;  // where the sample data's list begins
    constexpr std::uint32_t kHuge = 512u << 20;
    ScratchDir dir;
    dir.Write("t.mid", PianoTune(1.0));
    struct Case {
        const char* label;
        std::function<void(int fd)> write;
    };
    auto writeAt = [](int fd, const Bytes& bytes, off_t at) {
        ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), at), static_cast<ssize_t>(bytes.size()));
    };
    const std::vector<Case> cases{
        {"an INFO comment of 512 MB",
         [&](int fd) {
             // RIFF, then the INFO list holding ifil and the comment, then the rest as it was.
             Bytes head{'R', 'I', 'F', 'F', 0, 0, 0,   0,   's', 'f', 'b', 'k', 'L', 'I',
                        'S', 'T', 0,   0,   0, 0, 'I', 'N', 'F', 'O', 'i', 'f', 'i', 'l',
                        4,   0,   0,   0,   2, 0, 1,   0,   'I', 'C', 'M', 'T'};
             Put32(head, kHuge);
             const std::uint32_t infoSize = 4 + 12 + 8 + kHuge;
             const Bytes rest(plain.begin() + static_cast<long>(infoEnd), plain.end());
             head = WithSize(head, 4, 4 + 8 + infoSize + static_cast<std::uint32_t>(rest.size()));
             head = WithSize(head, 16, infoSize);
             writeAt(fd, head, 0);
             writeAt(fd, rest, static_cast<off_t>(head.size()) + kHuge);
         }},
        {"a generator table of 512 MB",
         [&](int fd) {
             const std::size_t field = SizeFieldOf(plain, "pgen");
             Bytes head = WithSize(Bytes(plain.begin(), plain.begin() + static_cast<long>(field) + 4), field, kHuge);
             const std::uint32_t pdtaSize =
                 static_cast<std::uint32_t>(field + 4 - (SizeFieldOf(plain, "LIST", 2) + 4)) + kHuge;
             head = WithSize(head, SizeFieldOf(plain, "LIST", 2), pdtaSize);
             head = WithSize(head, 4, static_cast<std::uint32_t>(head.size() - 8) + kHuge);
             writeAt(fd, head, 0);
             ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(head.size()) + kHuge), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::filesystem::path path = dir.path() / "huge.sf2";
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        c.write(fd);
        ::close(fd);
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        ASSERT_LT(st.st_blocks * 512, 64 << 20) << "the hole was not left";

        rusage before{};
        ::getrusage(RUSAGE_SELF, &before);
        EXPECT_FALSE(SoundfontIndex::Read(path.string()).has_value());
        EXPECT_EQ(PlayWith(dir, path, true).code, kMciNoSoundOutput);
        rusage after{};
        ::getrusage(RUSAGE_SELF, &after);
        EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 128 * 1024)
            << "peak memory rose by " << after.ru_maxrss - before.ru_maxrss << " kB";
    }
}

// Runs work on another thread; a reader blocked on the pipe is set free, again and again, by
// opening the pipe's other end, so the test fails instead of hanging. false: it had blocked.
template <typename Work>
bool EndsWithoutBlocking(const std::filesystem::path& fifo, Work work) {
    auto done = std::async(std::launch::async, work);
    if (done.wait_for(std::chrono::seconds(10)) == std::future_status::ready) return true;
    do {
        // Opens only while a reader waits, and never blocks.
        const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer >= 0) ::close(writer);
    } while (done.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready);
    return false;
}

// Once blocked for ever in open(): every later tune silent, and the close a second late.
TEST(HostileSoundfontTest, APipeInTheSoundfontsPlaceNeverBlocks) {
    ScratchDir dir;
    dir.Write("t.mid", PianoTune(2.0));
    const std::filesystem::path font = dir.path() / "font.sf2";
    ASSERT_EQ(::mkfifo(font.c_str(), 0600), 0);
    EXPECT_TRUE(EndsWithoutBlocking(font, [&] { EXPECT_FALSE(SoundfontIndex::Read(font.string()).has_value()); }));

    // Put in the file's place once the game has started with it.
    std::filesystem::remove(font);
    dir.Write("font.sf2", Plain().Write());
    FluidMciOptions options;
    options.audioOutput = false;
    options.soundfonts = {font.string()};
    FluidMci mci(options);
    const std::string play = "play " + dir.path().string() + "\\t.mid";
    ASSERT_EQ(mci.SendString(play), kMciOk);
    mci.WaitIdle();
    std::vector<float> left(22050), right(22050);
    mci.RenderOffline(left, right);
    EXPECT_GT((Heard{0, left, right}.Rms()), kAudible);
    mci.SendString("stop " + dir.path().string() + "\\t.mid");

    std::filesystem::remove(font);
    ASSERT_EQ(::mkfifo(font.c_str(), 0600), 0);
    EXPECT_TRUE(EndsWithoutBlocking(font, [&] {
        mci.SendString(play);
        mci.WaitIdle();
    }));
    // Refused once, for good: later plays answer at once that there is no sound.
    EXPECT_EQ(mci.SendString(play), kMciNoSoundOutput);
    std::vector<float> fadeLeft(4410), fadeRight(4410);
    mci.RenderOffline(fadeLeft, fadeRight);  // the stopped tune's fade, a tenth of a second at most
    mci.RenderOffline(left, right);
    EXPECT_LT((Heard{0, left, right}.Rms()), kSilent);
}

// The bytes the allocator has handed out and not had back, in every thread: what the program
// holds, whether or not freed memory stays resident (the sanitizers keep it a while, so that a
// sample freed and read again looked like a second copy).
std::int64_t HeapInUse() {
#ifdef KODARASHI_ASAN
    return static_cast<std::int64_t>(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 info = ::mallinfo2();
    return static_cast<std::int64_t>(info.uordblks + info.hblkhd);
#endif
}

// A tune played as another stops, from one large sample (the title's click): once both held it,
// a 2 GB soundfont cost 4 GB at the click.
TEST(SharedCutTest, TunesSoundingFromOneCutHoldItsSamplesOnce) {
    constexpr std::uint32_t kLarge = 12u << 20;  // data points: 24 MB
    Soundfont font = Plain();
    font.data.resize(kLarge + kGuard, 1000);
    font.samples = {{0, kLarge, 100, kLarge - 100}};
    font.presets.push_back({1, 0, {{{kInstrument, 0}}}});
    ScratchDir dir;
    const std::filesystem::path path = dir.Write("large.sf2", font.Write());
    const std::filesystem::path first = dir.Write("first.mid", fixture::BuildMidi({{0, 20000, 60, 100}}, 0));
    const std::filesystem::path second = dir.Write("second.mid", fixture::BuildMidi({{0, 20000, 64, 90}}, 1));
    struct Case {
        const char* label;
        std::vector<std::filesystem::path> shared;
        const std::filesystem::path* next;  // played as the first fades
    };
    const std::vector<Case> cases{
        {"two tunes of the shared cut", {first, second}, &second},
        {"a tune again beside its own fade", {}, &first},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        FluidMciOptions options;
        options.audioOutput = false;
        options.soundfonts = {path.string()};
        options.sharedCutTunes = c.shared;
        FluidMci mci(options);
        std::vector<float> left(4410), right(4410);
        ASSERT_EQ(mci.SendString("play " + first.string()), kMciOk);
        mci.WaitIdle();
        mci.RenderOffline(left, right);
        const std::int64_t one = HeapInUse();
        mci.SendString("stop " + first.string());
        ASSERT_EQ(mci.SendString("play " + c.next->string()), kMciOk);
        mci.WaitIdle();
        mci.RenderOffline(left, right);
        const std::int64_t rise = HeapInUse() - one;
        EXPECT_LT(rise, std::int64_t{kLarge}) << "the second tune added " << rise / 1024 << " kB";
    }
}

}  // namespace
}  // namespace kodarashi
