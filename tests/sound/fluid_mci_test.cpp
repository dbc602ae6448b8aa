// Tests the play/stop texts, the tune-file checks and FluidMci's playback, mostly rendered offline.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "sound/command_text.h"
#include "sound/fluid_mci.h"
#include "sound/midi_file_check.h"
#include "sound/midi_fixture.h"
#include "sound/soundfont_subset.h"
#include "sound/synth_settings.h"

namespace kodarashi {
namespace {

using fixture::BuildMidi;
using fixture::MidiNote;
using fixture::PianoTune;
using fixture::ScratchDir;

// Render's frame counts and the millisecond offsets in the fade tests are derived from this, so
// the tests follow the synthesizer's own setting; the cast drops any fraction.
constexpr int kRate = static_cast<int>(kSynthSettings.sampleRate);
// Well above what a synthesizer left alone makes, well below any note.
constexpr double kAudible = 1e-3;
// A hundred times below kAudible. A render that lands between the two passes neither kind of
// check, so a faint leftover sound can't count as silence or as music.
constexpr double kSilent = 1e-5;

// --- command texts ---

struct ParseCase {
    const char* label;
    std::string text;
    // nullopt means the parser must refuse the text.
    std::optional<MediaCommand> expected;
};

// The closing true marks a name given without a directory. It is what tells this apart from a
// command whose directory was given but is empty.
MediaCommand Bare(MediaVerb verb, std::string name) { return {verb, "", std::move(name), true}; }
// The flag stays false even for an empty dir: "play \c.mid" has a directory part of no characters,
// which isn't the same as the bare name "c.mid".
MediaCommand InDir(MediaVerb verb, std::string dir, std::string name) {
    return {verb, std::move(dir), std::move(name), false};
}

TEST(ParseMediaCommandTest, ReadsWordAndVerbatimFileName) {
    using enum MediaVerb;
    // The two NUL cases give std::string an explicit length, 16 and 15 bytes, because building
    // from a plain literal would stop at the NUL. The first would then shrink to "play kung", a
    // perfectly good command, and the refusal would go untested.
    const std::vector<ParseCase> cases{
        {"title tune", "play kungfu.mid", Bare(kPlay, "kungfu.mid")},
        {"word in capitals", "PLAY kungfu.mid", Bare(kPlay, "kungfu.mid")},
        {"capital Stop with directory", "Stop /usr/lib/kodarashi\\uyworld.mid",
         InDir(kStop, "/usr/lib/kodarashi", "uyworld.mid")},
        {"mixed case", "sToP kungfu.mid", Bare(kStop, "kungfu.mid")},
        {"blanks and non-ASCII", "play /home/ann/my games/Kodarashi \xc3\xb6\\haruumi1.mid",
         InDir(kPlay, "/home/ann/my games/Kodarashi \xc3\xb6", "haruumi1.mid")},
        {"blank in a bare name", "play my tune.mid", Bare(kPlay, "my tune.mid")},
        {"trailing blank is part of the name", "play kungfu.mid ", Bare(kPlay, "kungfu.mid ")},
        {"second blank is part of the name", "play  kungfu.mid", Bare(kPlay, " kungfu.mid")},
        {"last backslash counts", "play /a\\b\\c.mid", InDir(kPlay, "/a\\b", "c.mid")},
        {"backslash first", "play \\c.mid", InDir(kPlay, "", "c.mid")},
        {"empty text", "", std::nullopt},
        {"word alone", "play", std::nullopt},
        {"word and blank", "play ", std::nullopt},
        {"directory without a name", "stop /usr/lib/kodarashi\\", std::nullopt},
        {"unknown word", "pause kungfu.mid", std::nullopt},
        {"word run on", "playx kungfu.mid", std::nullopt},
        {"tab is not the blank", "play\tkungfu.mid", std::nullopt},
        {"blank first", " play kungfu.mid", std::nullopt},
        {"NUL inside the name", std::string("play kung\0fu.mid", 16), std::nullopt},
        {"NUL inside the word", std::string("pl\0y kungfu.mid", 15), std::nullopt},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Compares verb, directory, name and flag in one go, or checks that both sides are
        // nullopt.
        EXPECT_EQ(ParseMediaCommand(c.text), c.expected);
    }
}

// The order of the expected paths matters as much as their content, since a play tries them from
// first to last. The current directory is passed in as "/cwd", so the test doesn't depend on where
// it runs.
TEST(CandidatePathsTest, BareNamesTryCurrentThenProgramDirectory) {
    struct Case {
        const char* label;
        const char* text;
        const char* programDir;
        std::vector<std::string> expected;
    };
    // When the program directory equals the current one, both candidates would be /cwd/kungfu.mid,
    // and the path is listed once. Only a backslash splits off a directory, so "/srv/x.mid" still
    // counts as a bare name; being absolute, it isn't joined to either directory and yields one
    // path.
    const std::vector<Case> cases{
        {"bare", "play kungfu.mid", "/opt/k", {"/cwd/kungfu.mid", "/opt/k/kungfu.mid"}},
        {"bare, program dir is current", "play kungfu.mid", "/cwd", {"/cwd/kungfu.mid"}},
        {"bare with a relative program dir", "play kungfu.mid", "games", {"/cwd/kungfu.mid", "/cwd/games/kungfu.mid"}},
        {"absolute bare name", "play /srv/x.mid", "/opt/k", {"/srv/x.mid"}},
        {"directory", "play /usr/lib/kodarashi\\uyworld.mid", "/opt/k", {"/usr/lib/kodarashi/uyworld.mid"}},
        {"backslash kept inside the directory", "play /a\\b\\c.mid", "/opt/k", {"/a\\b/c.mid"}},
        {"relative directory", "play sub\\x.mid", "/opt/k", {"/cwd/sub/x.mid"}},
        {"dots and doubled slashes tidied", "play /a/./b//\\x.mid", "/opt/k", {"/a/b/x.mid"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::optional<MediaCommand> command = ParseMediaCommand(c.text);
        // Must be an ASSERT: the next line dereferences the optional.
        ASSERT_TRUE(command.has_value());
        EXPECT_EQ(CandidatePaths(*command, "/cwd", c.programDir), c.expected);
    }
}

// --- MIDI structure ---

std::vector<std::uint8_t> Header(int format, int tracks, int division) {
    // Multi-byte numbers are stored high byte first: a division of 480 becomes 0x01, 0xe0. The
    // track count is only what the header claims; nothing here ties it to the chunks added later,
    // which lets the tests build files that disagree with themselves. The format must fit in one
    // byte.
    return {'M',
            'T',
            'h',
            'd',
            0,
            0,
            0,
            6,
            0,
            static_cast<std::uint8_t>(format),
            static_cast<std::uint8_t>(tracks >> 8),
            static_cast<std::uint8_t>(tracks),
            static_cast<std::uint8_t>(division >> 8),
            static_cast<std::uint8_t>(division)};
}

// The id must have at least four characters; exactly four are copied, without a terminator. The
// length field is worked out from the body, so it can't be wrong here. A test that wants a false
// length has to write the chunk by hand, as hugeTrack does.
void AddChunk(std::vector<std::uint8_t>& file, const char* id, std::vector<std::uint8_t> body) {
    file.insert(file.end(), id, id + 4);
    const auto n = static_cast<std::uint32_t>(body.size());
    // The 32-bit length goes in high byte first, so a body of four bytes gives 0, 0, 0, 4.
    file.insert(file.end(), {static_cast<std::uint8_t>(n >> 24), static_cast<std::uint8_t>(n >> 16),
                             static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)});
    file.insert(file.end(), body.begin(), body.end());
}

// A delta time of 0 followed by the end-of-track meta event. On its own it is the body of a valid,
// empty track.
const std::vector<std::uint8_t> kEndOfTrack{0x00, 0xff, 0x2f, 0x00};

// Appends count empty tracks whatever number the header declares. The file is taken by value, so
// the caller's vector stays as it was and the longer copy is returned.
std::vector<std::uint8_t> WithTracks(std::vector<std::uint8_t> file, int count) {
    for (int i = 0; i < count; ++i) AddChunk(file, "MTrk", kEndOfTrack);
    return file;
}

TEST(IsWellFormedMidiTest, AcceptsWhatThePlayerCanLoad) {
    struct Case {
        const char* label;
        std::vector<std::uint8_t> bytes;
        bool expected;
    };
    std::vector<std::uint8_t> withUnknownChunk = Header(1, 1, 480);
    AddChunk(withUnknownChunk, "XFIH", {1, 2, 3});
    AddChunk(withUnknownChunk, "MTrk", kEndOfTrack);
    std::vector<std::uint8_t> trailingBytes = WithTracks(Header(0, 1, 480), 1);
    // Three bytes are too few even for a chunk's eight-byte head, so the check has to stop after
    // the declared number of tracks rather than read on to the end of the file.
    trailingBytes.insert(trailingBytes.end(), {0, 0, 0});
    std::vector<std::uint8_t> longHeader{'M', 'T', 'h', 'd', 0, 0, 0, 7, 0, 0, 0, 1, 1, 0xe0, 0};
    std::vector<std::uint8_t> binaryId = Header(0, 1, 480);
    AddChunk(binaryId, "\x01\x02\x03\x04", kEndOfTrack);
    std::vector<std::uint8_t> hugeTrack = Header(0, 1, 480);
    // The declared length is 0xfffffff0. The track's body starts at offset 22, and adding the two
    // in 32 bits wraps round to 6, which is less than the file's 26 bytes. A bounds check must
    // therefore compare without such a wrap.
    hugeTrack.insert(hugeTrack.end(), {'M', 'T', 'r', 'k', 0xff, 0xff, 0xff, 0xf0, 0x00, 0xff, 0x2f, 0x00});

    // 127 and 128 tracks sit on either side of the limit. The SMPTE case has the top bit of its
    // division set, which in a MIDI header means frames per second instead of ticks per beat.
    const std::vector<Case> cases{
        {"a built tune", PianoTune(2.0), true},
        {"format 1, two tracks", WithTracks(Header(1, 2, 96), 2), true},
        {"127 tracks", WithTracks(Header(1, 127, 96), 127), true},
        {"unknown chunk before the track", withUnknownChunk, true},
        {"bytes after the last track", trailingBytes, true},
        {"128 tracks", WithTracks(Header(1, 128, 96), 128), false},
        {"fewer tracks than declared", WithTracks(Header(1, 2, 96), 1), false},
        {"no tracks declared", WithTracks(Header(0, 0, 96), 1), false},
        {"format 3", WithTracks(Header(3, 1, 96), 1), false},
        {"SMPTE timing", WithTracks(Header(0, 1, 0xe728), 1), false},
        {"zero division", WithTracks(Header(0, 1, 0), 1), false},
        {"header length 7", longHeader, false},
        {"not MThd", {'R', 'I', 'F', 'F', 0, 0, 0, 6, 0, 0, 0, 1, 1, 0xe0}, false},
        {"binary chunk id", binaryId, false},
        {"track longer than the file", hugeTrack, false},
        {"nothing", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(IsWellFormedMidi(c.bytes), c.expected);
    }
}

TEST(IsWellFormedMidiTest, RefusesEveryTruncation) {
    const std::vector<std::uint8_t> tune = PianoTune(1.0);
    // Two tracks are needed for one special cut: at the end of the first track the chunks so far
    // are complete, and only the declared count of two shows that something is gone.
    std::vector<std::uint8_t> twoTracks = Header(1, 2, 480);
    AddChunk(twoTracks, "MTrk", {0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0, 0x00, 0xff, 0x2f, 0x00});
    AddChunk(twoTracks, "MTrk", kEndOfTrack);
    for (const auto& file : {tune, twoTracks}) {
        // The whole file must pass first; otherwise the refusals below would prove nothing about
        // the cutting.
        ASSERT_TRUE(IsWellFormedMidi(file));
        // Runs from no bytes at all up to one byte short of the whole, so each proper prefix is
        // tried.
        for (std::size_t size = 0; size < file.size(); ++size) {
            EXPECT_FALSE(IsWellFormedMidi(std::span(file.data(), size))) << "cut to " << size << " bytes";
        }
    }
}

// --- the soundfont's instruments a tune selects ---

// One track of raw events (each with its delta time) after a format-0 header.
std::vector<std::uint8_t> OneTrack(std::vector<std::uint8_t> events) {
    // Callers leave out the end-of-track event. It is added before the chunk is built so that the
    // chunk's length covers it.
    events.insert(events.end(), kEndOfTrack.begin(), kEndOfTrack.end());
    std::vector<std::uint8_t> file = Header(0, 1, 480);
    AddChunk(file, "MTrk", events);
    return file;
}

TEST(TunePresetsTest, NamesEveryPresetTheSynthesizerMaySelectForANoteWithItsChannelsNotes) {
    struct Case {
        const char* label;
        std::vector<std::uint8_t> events;
        // Maps a preset, as bank and program, to the set of notes, as key and velocity, that it
        // may have to sound.
        TuneNotes expected;
    };
    const std::set<SoundfontNote> c4{{60, 100}};
    const std::set<SoundfontNote> kick{{36, 100}};
    // Presets and notes are gathered per channel without regard to time: a note sent before
    // program 5 is listed under both program 0 and program 5. In the running status case, 62
    // follows the delta time 10 with no status byte, so the earlier 0x90 still applies. Channel 9
    // (0x99, 0xc9) takes its presets from bank 128. A note-on of velocity 0 is a note-off, so the
    // channel that has nothing else yields no entry.
    const std::vector<Case> cases{
        {"a program, then its notes", {0, 0xc0, 48, 0, 0x90, 60, 100}, {{{0, 48}, c4}}},
        {"running status", {0, 0xc0, 48, 0, 0x90, 60, 100, 10, 62, 90}, {{{0, 48}, {{60, 100}, {62, 90}}}}},
        {"notes before any program", {0, 0x91, 60, 100, 10, 0xc1, 5}, {{{0, 0}, c4}, {{0, 5}, c4}}},
        {"a bank, with bank 0 as its fallback",
         {0, 0xb0, 0, 8, 0, 0xc0, 5, 0, 0x90, 60, 100},
         {{{8, 5}, c4}, {{0, 5}, c4}}},
        {"percussion, default kit", {0, 0x99, 36, 100}, {{{128, 0}, kick}}},
        {"percussion, a chosen kit and the standard one",
         {0, 0xc9, 25, 0, 0x99, 36, 100},
         {{{128, 25}, kick}, {{128, 0}, kick}}},
        {"each channel's presets with that channel's notes",
         {0, 0xc0, 48, 0, 0xc1, 5, 0, 0x90, 60, 100, 0, 0x91, 40, 70},
         {{{0, 48}, c4}, {{0, 5}, {{40, 70}}}}},
        {"a program on a channel that never sounds", {0, 0xc2, 30, 0, 0x92, 60, 0}, {}},
        {"meta and system exclusive events skipped",
         {0, 0xff, 0x03, 2, 'a', 'b', 0, 0xf0, 2, 0x7e, 0xf7, 0, 0xc0, 48, 0, 0x90, 60, 100},
         {{{0, 48}, c4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(TunePresets(OneTrack(c.events)), c.expected);
    }
}

// Each refused input reaches Read as a file on disk, written over the last one under the same
// name.
TEST(SoundfontIndexTest, RefusesWhatIsNoSoundfont) {
    ScratchDir dir;
    std::vector<std::uint8_t> whole;
    {
        std::FILE* file = std::fopen(DefaultSoundfonts().front().c_str(), "rb");
        // The test needs the first default soundfont to be installed, and ends here if it can't be
        // opened.
        ASSERT_NE(file, nullptr);
        whole.resize(1 << 16);
        // fread returns how many bytes it got, so the second resize cuts the buffer to what was
        // really read when the file is shorter than 64 kB.
        whole.resize(std::fread(whole.data(), 1, whole.size(), file));
        std::fclose(file);
    }
    const std::vector<std::uint8_t> notSfbk{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'};
    for (const auto& [label, bytes] : std::vector<std::pair<const char*, std::vector<std::uint8_t>>>{
             {"empty", {}}, {"another RIFF file", notSfbk}, {"its first 64 kB, no headers", whole}}) {
        SCOPED_TRACE(label);
        EXPECT_FALSE(SoundfontIndex::Read(dir.Write("x.sf2", bytes).string()).has_value());
    }
    // The counterpart to the refusals: the same soundfont whose beginning was refused is accepted
    // when whole.
    EXPECT_TRUE(SoundfontIndex::Read(DefaultSoundfonts().front()).has_value());
}

// --- FluidMci, rendered offline ---

double Rms(const std::vector<float>& left, const std::vector<float>& right) {
    // The root mean square over both channels together, hence the division by twice the frame
    // count. With left steady at 0.5 and right at 0, the mean square is 0.125 and the result about
    // 0.354. right must be at least as long as left; empty input gives 0 instead of a division by
    // zero.
    double sum = 0.0;
    for (std::size_t i = 0; i < left.size(); ++i) sum += double{left[i]} * left[i] + double{right[i]} * right[i];
    return left.empty() ? 0.0 : std::sqrt(sum / (2.0 * static_cast<double>(left.size())));
}

// Both channels have the same length as Render makes them, and the helpers index the two with one
// counter.
struct Audio {
    std::vector<float> left, right;
    // The qualified name is needed because the member hides the free function of the same name.
    double Rms() const { return kodarashi::Rms(left, right); }
};

// Each call goes on from where the last one ended, so rendering is also how the tests let time
// pass: a call whose result is dropped skips that much of the tune. Commands are carried out apart
// from SendString, so tests call WaitIdle before they render what a command should have changed.
Audio Render(FluidMci& mci, double seconds) {
    const auto frames = static_cast<std::size_t>(seconds * kRate);
    Audio audio{std::vector<float>(frames), std::vector<float>(frames)};
    mci.RenderOffline(audio.left, audio.right);
    return audio;
}

// Takes the worst single sample of either channel rather than an average, so one stray click is
// enough to show. b must be at least as long as a.
double MaxDifference(const Audio& a, const Audio& b) {
    double most = 0.0;
    for (std::size_t i = 0; i < a.left.size(); ++i) {
        most = std::max({most, std::fabs(double{a.left[i]} - b.left[i]), std::fabs(double{a.right[i]} - b.right[i])});
    }
    return most;
}

// With no audio output, sound is produced only when a test asks for it through Render. Two objects
// given the same commands and the same render lengths can then be compared sample by sample.
FluidMciOptions Offline(const std::filesystem::path& programDir = {}) {
    FluidMciOptions options;
    options.programDir = programDir;
    options.audioOutput = false;
    return options;
}

// Runs a test body in another working directory and comes back.
class InDirectory {
public:
    // The old directory is read in the initializer list, before the body changes it. The working
    // directory belongs to the whole process, so two of these must be nested, never overlapped.
    explicit InDirectory(const std::filesystem::path& dir) : old_(std::filesystem::current_path()) {
        std::filesystem::current_path(dir);
    }
    ~InDirectory() {
        // The error_code form doesn't throw on a failed change of directory; an exception leaving
        // a destructor would end the whole test program.
        std::error_code ignored;
        std::filesystem::current_path(old_, ignored);
    }

private:
    std::filesystem::path old_;
};

class FluidMciTest : public ::testing::Test {
protected:
    // "play <scratch>\<name>", the way the game names its tunes.
    std::string Command(const std::string& word, const std::string& name) const {
        // The backslash is what ParseMediaCommand splits at, while the scratch path keeps its
        // forward slashes: "play" and "t.mid" give "play <scratch>\t.mid".
        return word + " " + dir_.path().string() + "\\" + name;
    }

    // googletest builds a new fixture for each test, so files written by one test aren't there in
    // the next.
    ScratchDir dir_;
};

TEST_F(FluidMciTest, PlayedTuneIsAudibleAndStopSilencesItWithinATenthOfASecond) {
    dir_.Write("uyworld.mid", PianoTune(4.0));
    FluidMci mci(Offline());
    ASSERT_EQ(mci.SendString(Command("play", "uyworld.mid")), kMciOk);
    mci.WaitIdle();
    // Two of the tune's four seconds are used up here. The silence checks end at about 3.2 s,
    // still inside the tune, so they can only pass because of the stop and not because the tune
    // ran out.
    EXPECT_GT(Render(mci, 2.0).Rms(), kAudible);

    EXPECT_EQ(mci.SendString(Command("Stop", "uyworld.mid")), kMciOk);
    mci.WaitIdle();
    Render(mci, 0.1);  // its fade
    EXPECT_LT(Render(mci, 0.1).Rms(), kSilent);
    EXPECT_LT(Render(mci, 1.0).Rms(), kSilent);
}

// A stop once cut the tune at a sample: its last level jumped to zero, an audible tick.
TEST_F(FluidMciTest, StopFadesTheTuneOutWithoutAClickAndIsSilentWithinATenthOfASecond) {
    dir_.Write("kungfu.mid", PianoTune(4.0));
    // Brings a fresh player to one second into the tune. Calling it twice gives two players in the
    // same state, one left alone and one stopped. It uses EXPECT because ASSERT returns without a
    // value, which a lambda returning a pointer can't do.
    const auto playing = [&] {
        auto mci = std::make_unique<FluidMci>(Offline());
        EXPECT_EQ(mci->SendString(Command("play", "kungfu.mid")), kMciOk);
        mci->WaitIdle();
        Render(*mci, 1.0);
        return mci;
    };
    const std::unique_ptr<FluidMci> reference = playing();
    // What the stopped player would have sounded like from 1.0 s to 1.2 s had it not been stopped;
    // the checks below measure the fade against it.
    const Audio goingOn = Render(*reference, 0.2);
    const std::unique_ptr<FluidMci> mci = playing();
    ASSERT_EQ(mci->SendString(Command("stop", "kungfu.mid")), kMciOk);
    mci->WaitIdle();
    const Audio stopped = Render(*mci, 0.2);

    const auto ms = [](double at) { return static_cast<std::size_t>(at * kRate / 1000); };
    // The loudest sample from index from up to, but not including, index to.
    const auto peak = [](const std::vector<float>& samples, std::size_t from, std::size_t to) {
        float most = 0;
        for (std::size_t i = from; i < to; ++i) most = std::max(most, std::fabs(samples[i]));
        return most;
    };
    // The largest jump between neighbouring samples, which is what a click looks like. It starts
    // at 1 because sample 0 has no neighbour before it.
    const auto steepest = [](const std::vector<float>& samples, std::size_t to) {
        float most = 0;
        for (std::size_t i = 1; i < to; ++i) most = std::max(most, std::fabs(samples[i] - samples[i - 1]));
        return most;
    };
    // Goes through the channels by pointer to member, so a click in just one of them isn't missed.
    for (std::vector<float> Audio::*channel : {&Audio::left, &Audio::right}) {
        const std::vector<float>& cut = stopped.*channel;
        const std::vector<float>& on = goingOn.*channel;
        // Without a sounding tune the limits below would be compared with near silence and say
        // little, so the channel must first reach at least 0.01.
        ASSERT_GT(peak(on, 0, ms(60)), 10 * kAudible) << "the tune is not sounding at the stop";
        // The first sample goes on from where the tune was, and no step is steeper than the tune's own.
        EXPECT_NEAR(cut[0], on[0], 0.05 * std::fabs(on[0]) + 1e-6);
        // The reference sets the limit because music has steep steps of its own; the fade may
        // exceed the steepest of them by one percent.
        EXPECT_LE(steepest(cut, ms(100)), steepest(on, ms(100)) * 1.01f);
        // Still heard 30 ms on, gone by 60 ms, and silent from then on.
        EXPECT_GT(peak(cut, ms(25), ms(30)), 0.0f);
        // At 25 to 30 ms the stopped tune must be quieter than the same stretch played on: heard
        // but already falling, so neither cut short nor left at full level.
        EXPECT_LT(peak(cut, ms(25), ms(30)), peak(on, ms(25), ms(30)));
        // Exactly zero, not merely quiet, from 60 ms to the end of the 200 ms rendered.
        EXPECT_EQ(peak(cut, ms(60), cut.size()), 0.0f);
    }
}

// The check once let through a tune of one track more than the player takes, which it then
// played as silence: a tune of as many tracks as the check allows must sound.
TEST_F(FluidMciTest, TuneOfTheMostTracksTheCheckTakesSounds) {
    // The limit is searched for instead of written down, so this test follows the check if its
    // limit changes. It ends at the last count whose successor is refused: 127, going by the table
    // above.
    int most = 1;
    while (IsWellFormedMidi(WithTracks(Header(1, most + 1, 480), most + 1))) ++most;
    ASSERT_GT(most, 16);
    std::vector<std::uint8_t> tune = Header(1, most, 480);
    // The one note lasts 0x8f 0x00 = 15 * 128 = 1920 ticks. At 480 ticks a beat that is four
    // beats, or two seconds at MIDI's default tempo, longer than the second rendered.
    AddChunk(tune, "MTrk", {0x00, 0x90, 60, 100, 0x8f, 0x00, 0x80, 60, 0, 0x00, 0xff, 0x2f, 0x00});
    // The other tracks are empty and bring the total up to the number the header declares.
    tune = WithTracks(tune, most - 1);
    dir_.Write("many.mid", tune);
    FluidMci mci(Offline());
    ASSERT_EQ(mci.SendString(Command("play", "many.mid")), kMciOk);
    mci.WaitIdle();
    EXPECT_GT(Render(mci, 1.0).Rms(), kAudible) << most << " tracks";
}

TEST_F(FluidMciTest, HeldBackUntilBeginThenPlaysWhatWasSentBefore) {
    dir_.Write("kungfu.mid", PianoTune(4.0));
    FluidMciOptions options = Offline();
    options.startOnBegin = true;
    {
        FluidMci mci(options);
        ASSERT_EQ(mci.SendString(Command("play", "kungfu.mid")), kMciOk);
        EXPECT_LT(Render(mci, 0.5).Rms(), kSilent);  // nothing is loaded yet
        // From here the play sent earlier is carried out; WaitIdle then covers its loading too.
        mci.Begin();
        mci.WaitIdle();
        EXPECT_GT(Render(mci, 1.0).Rms(), kAudible);
        mci.Begin();  // a second call changes nothing
        EXPECT_GT(Render(mci, 1.0).Rms(), kAudible);
    }
    // Closed before it ever began: it ends at once, having loaded nothing.
    FluidMci never(options);
    EXPECT_EQ(never.SendString(Command("play", "kungfu.mid")), kMciOk);
}

// A victory won within the lament's length (lose, Enter, win): the victory's stop names the world
// theme, so the lament once sounded on under the fanfare for 12 s, in another key. A play fades
// whatever else sounds, as its stop would, and only the new tune sounds on.
TEST_F(FluidMciTest, APlayWhileAnotherTuneSoundsFadesThatOneOutWithoutAClickAndOnlyTheNewOneSoundsOn) {
    // The two tunes are built with different second arguments, so taking one for the other shows
    // up in the comparisons.
    dir_.Write("haruumi1.mid", PianoTune(4.0, 40));
    dir_.Write("lnbintro.mid", PianoTune(4.0, 72));
    const auto playing = [&](const char* name) {
        auto mci = std::make_unique<FluidMci>(Offline());
        EXPECT_EQ(mci->SendString(Command("play", name)), kMciOk);
        mci->WaitIdle();
        return mci;
    };
    // The lament going on, and the fanfare alone, for comparison.
    const std::unique_ptr<FluidMci> lament = playing("haruumi1.mid");
    Render(*lament, 1.0);
    // The lament from 1.0 s to 1.1 s, the stretch over which it is to fade in the mixed player.
    const Audio goingOn = Render(*lament, 0.1);
    const std::unique_ptr<FluidMci> alone = playing("lnbintro.mid");
    const Audio aloneStart = Render(*alone, 0.1);
    // The fanfare alone is rendered in the same pieces, 0.1 s and then 0.9 s, as the mixed player
    // below, so the parts line up sample for sample.
    const Audio aloneRest = Render(*alone, 0.9);

    const std::unique_ptr<FluidMci> mci = playing("haruumi1.mid");
    Render(*mci, 1.0);
    ASSERT_EQ(mci->SendString(Command("Stop", "uyworld.mid")), kMciOk);  // not sounding
    ASSERT_EQ(mci->SendString(Command("play", "lnbintro.mid")), kMciOk);
    mci->WaitIdle();
    const Audio start = Render(*mci, 0.1);
    // The first 0.1 s holds the lament's fade. After it, the mix must match the fanfare alone to
    // within a millionth.
    EXPECT_LT(MaxDifference(Render(*mci, 0.9), aloneRest), 1e-6) << "the lament sounds on under the fanfare";

    // What the lament adds over the fanfare's start: its fade, as a stop's.
    const auto ms = [](double at) { return static_cast<std::size_t>(at * kRate / 1000); };
    const auto peak = [](const std::vector<float>& samples, std::size_t from, std::size_t to) {
        float most = 0;
        for (std::size_t i = from; i < to; ++i) most = std::max(most, std::fabs(samples[i]));
        return most;
    };
    const auto steepest = [](const std::vector<float>& samples, std::size_t to) {
        float most = 0;
        for (std::size_t i = 1; i < to; ++i) most = std::max(most, std::fabs(samples[i] - samples[i - 1]));
        return most;
    };
    for (std::vector<float> Audio::*channel : {&Audio::left, &Audio::right}) {
        const std::vector<float>& on = goingOn.*channel;
        std::vector<float> fade((start.*channel).size());
        // The mix is the sum of both tunes, so taking away the fanfare alone leaves the lament's
        // share. That remainder can then be judged like a stopped tune.
        for (std::size_t i = 0; i < fade.size(); ++i) fade[i] = (start.*channel)[i] - (aloneStart.*channel)[i];
        ASSERT_GT(peak(on, 0, ms(60)), 10 * kAudible) << "the lament is not sounding at the play";
        EXPECT_NEAR(fade[0], on[0], 0.05 * std::fabs(on[0]) + 1e-6);
        EXPECT_LE(steepest(fade, ms(100)), steepest(on, ms(100)) * 1.01f);
        EXPECT_GT(peak(fade, ms(25), ms(30)), 0.0f);
        EXPECT_LT(peak(fade, ms(25), ms(30)), peak(on, ms(25), ms(30)));
        // The difference must be exactly zero from 41 ms on, which asks for the fanfare's samples
        // to be the same as when it plays alone, and for the fade to be over by then.
        EXPECT_EQ(peak(fade, ms(41), fade.size()), 0.0f);
    }

    // A stop of the faded tune leaves the one sounding untouched.
    ASSERT_EQ(mci->SendString(Command("stop", "haruumi1.mid")), kMciOk);
    mci->WaitIdle();
    const Audio later = Render(*mci, 1.0);
    EXPECT_GT(later.Rms(), kAudible);
    // alone has been rendered for 1.0 s so far, just like mci, so both now give the second from
    // 1.0 s to 2.0 s.
    EXPECT_LT(MaxDifference(later, Render(*alone, 1.0)), 1e-6) << "stopping the faded tune disturbed the other";
}

TEST_F(FluidMciTest, AfterPlaysInARowOnlyTheLastTuneSounds) {
    for (const char* name : {"a.mid", "b.mid", "c.mid"}) dir_.Write(name, PianoTune(3.0, name[0] == 'c' ? 72 : 48));
    FluidMci alone(Offline());
    ASSERT_EQ(alone.SendString(Command("play", "c.mid")), kMciOk);
    alone.WaitIdle();
    // Skipped so that last covers 0.1 s to 1.1 s, the same stretch as heard below, where the first
    // 0.1 s holds the fades.
    Render(alone, 0.1);
    const Audio last = Render(alone, 1.0);

    FluidMci mci(Offline());
    // No WaitIdle between the plays: the three commands may pile up, and the last one must still
    // win.
    for (const char* name : {"a.mid", "b.mid", "c.mid"}) ASSERT_EQ(mci.SendString(Command("play", name)), kMciOk);
    mci.WaitIdle();
    Render(mci, 0.1);  // the others' fades
    const Audio heard = Render(mci, 1.0);
    EXPECT_GT(heard.Rms(), kAudible);
    EXPECT_LT(MaxDifference(heard, last), 1e-6) << "more than the last tune sounds";
}

TEST_F(FluidMciTest, PlayWhileSoundingGoesOnAndPlayAfterTheEndStartsAfresh) {
    dir_.Write("lnbintro.mid", PianoTune(4.0));
    FluidMci reference(Offline());
    ASSERT_EQ(reference.SendString(Command("play", "lnbintro.mid")), kMciOk);
    reference.WaitIdle();
    Render(reference, 1.0);
    // The second from 1.0 s to 2.0 s of a tune played only once. A restart would put the tune's
    // beginning in its place.
    const Audio uninterrupted = Render(reference, 1.0);

    FluidMci mci(Offline());
    ASSERT_EQ(mci.SendString(Command("play", "lnbintro.mid")), kMciOk);
    mci.WaitIdle();
    Render(mci, 1.0);
    EXPECT_EQ(mci.SendString(Command("PLAY", "lnbintro.mid")), kMciOk);
    mci.WaitIdle();
    EXPECT_LT(MaxDifference(Render(mci, 1.0), uninterrupted), 1e-6) << "a second play restarted the tune";

    // Past the end (4 s) and its ring-out the tune is silent; play brings it back.
    Render(mci, 6.0);
    // By now the player is 8 s on, 4 s past the tune's end. The limit is ten times looser than
    // kSilent to leave room for the last of the ring-out, yet still ten times below kAudible.
    EXPECT_LT(Render(mci, 0.5).Rms(), kSilent * 10);
    EXPECT_EQ(mci.SendString(Command("play", "lnbintro.mid")), kMciOk);
    mci.WaitIdle();
    EXPECT_GT(Render(mci, 0.5).Rms(), kAudible);
}

TEST_F(FluidMciTest, StopOfWhatIsNotSoundingDoesNothing) {
    dir_.Write("haruumi1.mid", PianoTune(4.0));
    FluidMci mci(Offline(dir_.path()));
    // A stop answers kMciOk whether or not the file exists or can be found: a tune present but not
    // playing, an absent one, a bare name and a path leading upwards are treated alike.
    for (const std::string& text : {Command("stop", "haruumi1.mid"), Command("Stop", "absent.mid"),
                                    std::string("stop kungfu.mid"), std::string("stop ../../../etc/passwd")}) {
        EXPECT_EQ(mci.SendString(text), kMciOk) << text;
    }
    // This text fails in the parser, so the kMciOk above is an answer to a well-formed stop, not
    // to any text that begins with the word.
    EXPECT_EQ(mci.SendString("stop"), kMciUnknownCommand);
    mci.WaitIdle();
    EXPECT_LT(Render(mci, 0.2).Rms(), kSilent);
}

TEST_F(FluidMciTest, FaultsGiveTheirCodeAndSilence) {
    struct Case {
        const char* label;
        // Runs only when the loop reaches its case, so the files for one case appear just before
        // it is tried.
        std::function<std::string()> setUp;  // returns the command text
        std::uint32_t code;
        bool audible;
        // Placed last with a default, so only the two cases about size need to give it.
        std::size_t maxFileBytes = kMaxMidiFileBytes;
    };
    const ScratchDir& dir = dir_;
    auto play = [&dir](const std::string& relativeDir, const std::string& name) {
        return "play " + (dir.path() / relativeDir).string() + "\\" + name;
    };
    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 random(7);
    std::vector<std::uint8_t> noise(3000);
    for (auto& byte : noise) byte = static_cast<std::uint8_t>(random());
    const std::vector<std::uint8_t> tune = PianoTune(3.0);
    const std::vector<std::uint8_t> truncated(tune.begin(), tune.begin() + static_cast<long>(tune.size() / 2));

    // The size limit is inclusive: for a tune of N bytes, a limit of N - 1 refuses it and N lets
    // it through. A missing file and an unusable one have separate codes, and a directory named
    // t.mid counts as unusable because something does exist at that path. Most of the file cases
    // use a subdirectory of their own, so what one leaves behind doesn't affect the next.
    const std::vector<Case> cases{
        {"a good tune",
         [&] {
             dir.Write("good/t.mid", tune);
             return play("good", "t.mid");
         },
         kMciOk, true},
        {"blanks in directory and name",
         [&] {
             dir.Write("my games/my tune.mid", tune);
             return play("my games", "my tune.mid");
         },
         kMciOk, true},
        {"non-ASCII letters",
         [&] {
             dir.Write("Kodarashi \xc3\xb6/\xc3\xa5ret.mid", tune);
             return play("Kodarashi \xc3\xb6", "\xc3\xa5ret.mid");
         },
         kMciOk, true},
        {"backslash inside the directory",
         [&] {
             dir.Write("a\\b/t.mid", tune);
             return play("a\\b", "t.mid");
         },
         kMciOk, true},
        {"missing file", [&] { return play(".", "absent.mid"); }, kMciFileNotFound, false},
        {"missing directory", [&] { return play("nowhere", "t.mid"); }, kMciFileNotFound, false},
        {"empty file",
         [&] {
             dir.Write("e/t.mid", {});
             return play("e", "t.mid");
         },
         kMciNotMidi, false},
        {"random bytes",
         [&] {
             dir.Write("r/t.mid", noise);
             return play("r", "t.mid");
         },
         kMciNotMidi, false},
        {"truncated tune",
         [&] {
             dir.Write("c/t.mid", truncated);
             return play("c", "t.mid");
         },
         kMciNotMidi, false},
        {"a directory",
         [&] {
             std::filesystem::create_directories(dir.path() / "d/t.mid");
             return play("d", "t.mid");
         },
         kMciNotMidi, false},
        {"a named pipe, which must not block",
         [&] {
             ::mkfifo((dir.path() / "fifo.mid").c_str(), 0600);
             // Nobody writes to this pipe, and an ordinary open for reading would wait for a
             // writer without end. A hang here would show as the test's timeout.
             return play(".", "fifo.mid");
         },
         kMciNotMidi, false},
        {"too large",
         [&] {
             dir.Write("big/t.mid", tune);
             return play("big", "t.mid");
         },
         kMciNotMidi, false, tune.size() - 1},
        {"just small enough",
         [&] {
             dir.Write("fits/t.mid", tune);
             return play("fits", "t.mid");
         },
         kMciOk, true, tune.size()},
        {"unknown command", [&] { return std::string("open kungfu.mid"); }, kMciUnknownCommand, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string text = c.setUp();
        FluidMciOptions options = Offline();
        options.maxFileBytes = c.maxFileBytes;
        FluidMci mci(options);
        // Lets start-up finish before the text is sent, so the code returned doesn't depend on how
        // far loading has got.
        mci.WaitIdle();
        EXPECT_EQ(mci.SendString(text), c.code) << text;
        mci.WaitIdle();
        const double rms = Render(mci, 1.0).Rms();
        if (c.audible) {
            EXPECT_GT(rms, kAudible);
        } else {
            EXPECT_LT(rms, kSilent);
        }
    }
}

TEST_F(FluidMciTest, BareNameIsLookedForInCurrentThenProgramDirectory) {
    ScratchDir program;
    program.Write("kungfu.mid", PianoTune(3.0));
    {
        ScratchDir empty;
        // Declared after empty and so destroyed before it: the process is back in its old
        // directory by the time the scratch directory's own destructor runs.
        InDirectory here(empty.path());
        FluidMci mci(Offline(program.path()));
        EXPECT_EQ(mci.SendString("play kungfu.mid"), kMciOk);
        mci.WaitIdle();
        EXPECT_GT(Render(mci, 1.0).Rms(), kAudible);
        EXPECT_EQ(mci.SendString("stop kungfu.mid"), kMciOk);
        mci.WaitIdle();
        Render(mci, 0.1);  // its fade
        EXPECT_LT(Render(mci, 0.1).Rms(), kSilent);
        // In neither directory, so both candidates have to fail before this code is given.
        EXPECT_EQ(mci.SendString("play absent.mid"), kMciFileNotFound);
    }
    {
        // A broken file of the same name here wins over the good one there.
        dir_.Write("kungfu.mid", {'M', 'T', 'h', 'd'});
        InDirectory here(dir_.path());
        FluidMci mci(Offline(program.path()));
        EXPECT_EQ(mci.SendString("play kungfu.mid"), kMciNotMidi);
    }
}

TEST_F(FluidMciTest, WithoutSoundfontOrDeviceEveryPlayAnswersNoSoundOutput) {
    dir_.Write("t.mid", PianoTune(2.0));
    dir_.Write("broken.sf2", {'R', 'I', 'F', 'F', 0, 0, 0, 0});
    struct Case {
        const char* label;
        FluidMciOptions options;
    };
    FluidMciOptions noSoundfont = Offline();
    // Three ways for a soundfont to be useless: absent, a bare RIFF header with no content, and a
    // directory instead of a file.
    noSoundfont.soundfonts = {(dir_.path() / "absent.sf2").string(), (dir_.path() / "broken.sf2").string(),
                              dir_.path().string()};
    // The two driver cases start from the default options, not from Offline, which would switch
    // off the audio output they are meant to see fail.
    FluidMciOptions noDriver;
    noDriver.audioDrivers = {"no-such-driver"};
    FluidMciOptions noDevice;
    noDevice.audioDrivers = {"alsa"};
    noDevice.alsaDevice = "hw:99";
    FluidMciOptions noSynthesizer;
    noSynthesizer.fluidsynthLibrary = (dir_.path() / "libfluidsynth-absent.so.3").string();
    FluidMciOptions notASynthesizer;  // loads, but lacks every function
    notASynthesizer.fluidsynthLibrary = "libm.so.6";
    for (const Case& c : {Case{"no soundfont", noSoundfont}, Case{"no driver", noDriver}, Case{"no device", noDevice},
                          Case{"no synthesizer library", noSynthesizer}, Case{"not a synthesizer", notASynthesizer}}) {
        SCOPED_TRACE(c.label);
        FluidMci mci(c.options);
        mci.WaitIdle();
        // Asked three times because a failed start must not turn into a kMciOk on a later play
        // while nothing has changed.
        for (int i = 0; i < 3; ++i) EXPECT_EQ(mci.SendString(Command("play", "t.mid")), kMciNoSoundOutput);
        EXPECT_EQ(mci.SendString(Command("stop", "t.mid")), kMciOk);
        // The text is judged before the sound output is, so a malformed command keeps its own code
        // even where nothing could sound.
        EXPECT_EQ(mci.SendString("play"), kMciUnknownCommand);
        mci.WaitIdle();
        // Rendering must still work with no synthesizer behind it, and give silence.
        EXPECT_LT(Render(mci, 0.5).Rms(), kSilent);
    }
}

// A tune's synthesizer holds only the instruments the tune selects, and sounds exactly as with
// the whole soundfont: melody programs, a default piano, percussion, a program changed midway.
TEST_F(FluidMciTest, TrimmedSoundfontSoundsAsTheWholeOne) {
    // Channel 0 gets program 48 and a volume of 100, and channel 9 gets kit 0. Channel 1 is given
    // no program, so its notes fall to the default.
    std::vector<std::uint8_t> events{0, 0xc0, 48, 0, 0xc9, 0, 0, 0xb0, 7, 100};
    for (int beat = 0; beat < 8; ++beat) {
        const auto key = static_cast<std::uint8_t>(60 + beat);
        // Each beat starts a melody note, a drum note and a note an octave lower on channel 1
        // together. The next delta time, 0x83 0x60 = 3 * 128 + 96 = 480 ticks, is one beat; then
        // the two pitched notes end. Over the loop the melody climbs from key 60 to 67.
        events.insert(events.end(), {0,
                                     0x90,
                                     key,
                                     100,
                                     0,
                                     0x99,
                                     36,
                                     110,
                                     0,
                                     0x91,
                                     static_cast<std::uint8_t>(key - 12),
                                     90,
                                     0x83,
                                     0x60,
                                     0x80,
                                     key,
                                     0,
                                     0,
                                     0x81,
                                     static_cast<std::uint8_t>(key - 12),
                                     0});
        // Switches channel 0 to program 73 for the last four beats, so the trimmed font has to
        // hold both programs from the start.
        if (beat == 3) events.insert(events.end(), {0, 0xc0, 73});
    }
    dir_.Write("mixed.mid", OneTrack(events));
    std::vector<Audio> renders;
    for (bool trim : {true, false}) {
        FluidMciOptions options = Offline();
        options.trimSoundfont = trim;
        FluidMci mci(options);
        ASSERT_EQ(mci.SendString(Command("play", "mixed.mid")), kMciOk);
        mci.WaitIdle();
        // Eight beats take four seconds at MIDI's default tempo; the fifth second takes in the
        // ringing out.
        renders.push_back(Render(mci, 5.0));
    }
    // Two silent renders would also be equal, so one must be shown to sound before the comparison
    // means anything.
    EXPECT_GT(renders[0].Rms(), kAudible);
    EXPECT_EQ(MaxDifference(renders[0], renders[1]), 0.0);
}

TEST_F(FluidMciTest, LaterSoundfontIsUsedWhenEarlierOnesFail) {
    dir_.Write("t.mid", PianoTune(2.0));
    dir_.Write("broken.sf2", {'R', 'I', 'F', 'F', 0, 0, 0, 0});
    FluidMciOptions options = Offline();
    // The unusable font comes first, so the tune can only sound if the list is tried further.
    options.soundfonts = {(dir_.path() / "broken.sf2").string(), DefaultSoundfonts().front()};
    FluidMci mci(options);
    ASSERT_EQ(mci.SendString(Command("play", "t.mid")), kMciOk);
    mci.WaitIdle();
    EXPECT_GT(Render(mci, 1.0).Rms(), kAudible);
}

// A package upgrade may leave the soundfont half-written as the game starts: once whole again, the
// next play finds it, where the run's music was once lost for good.
TEST_F(FluidMciTest, RefusedSoundfontIsTriedAgainOnceItHasChanged) {
    dir_.Write("t.mid", PianoTune(2.0));
    const std::filesystem::path font = dir_.Write("font.sf2", {'R', 'I', 'F', 'F', 0, 0, 0, 0});
    FluidMciOptions options = Offline();
    options.soundfonts = {font.string()};
    FluidMci mci(options);
    mci.WaitIdle();
    // Twice over the same unchanged file: it must stay refused, without any sound, before the
    // repair below.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(mci.SendString(Command("play", "t.mid")), kMciNoSoundOutput);
        mci.WaitIdle();
        EXPECT_LT(Render(mci, 0.5).Rms(), kSilent);
    }
    // The path stays the same and only the content changes, so the player has to notice the change
    // in the file itself.
    std::filesystem::copy_file(DefaultSoundfonts().front(), font, std::filesystem::copy_options::overwrite_existing);
    mci.SendString(Command("play", "t.mid"));
    mci.WaitIdle();
    EXPECT_GT(Render(mci, 1.0).Rms(), kAudible);
    // The code is checked on this second play, once WaitIdle and the audible render have shown
    // that the repaired font is in use. The first play's code is left open.
    EXPECT_EQ(mci.SendString(Command("play", "t.mid")), kMciOk);
}

// --- lifetime ---

// Asserts nothing itself: a hang shows as the test's timeout, a crash or a use after free as the
// test's failure, in the sanitizer build above all.
TEST_F(FluidMciTest, DestructionNeverHangsOrCrashes) {
    dir_.Write("a.mid", PianoTune(5.0, 48));
    dir_.Write("b.mid", PianoTune(5.0, 64));
    // Right after construction, and while the soundfont is loading: the last
    // (largest) one takes a good part of a second.
    for (const std::string& soundfont : DefaultSoundfonts()) {
        // With no wait the destructor comes straight after the play; with 50 ms it is likelier to
        // meet the load halfway.
        for (int waitMs : {0, 50}) {
            FluidMciOptions options = Offline();
            options.soundfonts = {soundfont};
            FluidMci mci(options);
            mci.SendString(Command("play", "a.mid"));
            std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
        }
    }
    // With tunes sounding, one of them ended.
    {
        dir_.Write("short.mid", BuildMidi({{0, 200, 60, 100}}));
        FluidMci mci(Offline());
        mci.SendString(Command("play", "a.mid"));
        mci.SendString(Command("play", "b.mid"));
        mci.SendString(Command("play", "short.mid"));
        mci.WaitIdle();
        Render(mci, 1.0);
        mci.SendString(Command("play", "short.mid"));
        mci.SendString(Command("stop", "a.mid"));
        // No WaitIdle after these last commands, so the destructor may find them still waiting or
        // half done.
        mci.SendString(Command("play", "a.mid"));
    }
}

// ALSA's "null" device makes a real audio thread that mixes as fast as it can,
// so tunes start, end and are stopped while it runs. Like the test above it asserts nothing:
// the sanitizer build and the timeout catch a race, a crash or a hang.
TEST_F(FluidMciTest, LiveAudioThreadSurvivesStopsAndDestruction) {
    dir_.Write("a.mid", PianoTune(20.0, 48));
    dir_.Write("b.mid", PianoTune(20.0, 64));
    dir_.Write("short.mid", BuildMidi({{0, 100, 60, 100}}));
    FluidMciOptions options;
    options.audioDrivers = {"alsa"};
    options.alsaDevice = "null";
    for (int round = 0; round < 3; ++round) {
        FluidMci mci(options);
        mci.WaitIdle();
        ASSERT_EQ(mci.SendString(Command("play", "a.mid")), kMciOk);
        // Each turn starts and stops b.mid and starts a very short tune, with 5 ms in between for
        // the audio thread to run, so commands and mixing overlap in many different places.
        for (int i = 0; i < 10; ++i) {
            mci.SendString(Command("play", "b.mid"));
            mci.SendString(Command("play", "short.mid"));
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            mci.SendString(Command("stop", "b.mid"));
        }
        mci.SendString(Command("play", "b.mid"));
        // Only the middle round lets the last play finish; the other two go into the destructor
        // with it possibly still under way.
        if (round == 1) mci.WaitIdle();
    }
}

// The toolkit ends the process with exit() when it loses the display, with the game's FluidMci
// never destroyed: the worker and the audio thread once read FluidSynth's functions from a static
// table that the exit had already freed.
TEST_F(FluidMciTest, ExitFromElsewhereWhileATuneSoundsEndsCleanly) {
    // In this style googletest starts the test program afresh for the child process instead of
    // only forking. That matters here because a fork copies just the calling thread.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    dir_.Write("t.mid", PianoTune(20.0));
    const std::string play = Command("play", "t.mid");
    // The handler is registered first and handlers run in reverse order, so its 400 ms come after
    // the clean-up registered later, while the worker and audio threads are still running. The
    // player is created with new and not deleted, so its destructor never stops those threads. A
    // crash in that time ends the child by a signal instead of code 0. The empty pattern accepts
    // any output.
    EXPECT_EXIT(
        {
            // The rest of a long exit, run after everything the sound layer made on the way.
            std::atexit([] { std::this_thread::sleep_for(std::chrono::milliseconds(400)); });
            FluidMciOptions options;
            options.audioDrivers = {"alsa"};
            options.alsaDevice = "null";
            auto* mci = new FluidMci(options);
            mci->SendString(play);
            mci->WaitIdle();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// The game runs with its terminal attached: nothing may reach it, whatever
// this machine's sound is like.
TEST_F(FluidMciTest, PrintsNothing) {
    dir_.Write("t.mid", PianoTune(1.0));
    const std::filesystem::path capture = dir_.path() / "printed.txt";
    // Text still buffered from before would otherwise be written after the switch and land in the
    // capture file.
    std::fflush(stdout);
    std::fflush(stderr);
    // Copies of the real output descriptors, so both can be put back after the capture.
    const int savedOut = ::dup(1);
    const int savedErr = ::dup(2);
    const int sink = ::open(capture.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Checked before anything is redirected, so a failure here leaves the output where it was. The
    // switch is then made on descriptors 1 and 2 themselves, which also catches libraries that
    // write without going through stdout or stderr.
    ASSERT_GE(sink, 0);
    ::dup2(sink, 1);
    ::dup2(sink, 2);
    {
        FluidMciOptions asInTheGame;
        asInTheGame.programDir = dir_.path();
        FluidMciOptions noSoundfont = asInTheGame;
        noSoundfont.soundfonts = {(dir_.path() / "absent.sf2").string()};
        // Covers both a start with the default sound settings and one without a soundfont, each
        // with a play, a failing play and a repeated stop, since errors are the likeliest thing to
        // be printed.
        for (const FluidMciOptions& options : {asInTheGame, noSoundfont}) {
            FluidMci mci(options);
            mci.SendString("play t.mid");
            mci.WaitIdle();
            mci.SendString("play absent.mid");
            mci.SendString("stop t.mid");
            mci.SendString("Stop t.mid");
            mci.WaitIdle();
        }
    }
    // Flushed while the descriptors still point at the file, so text held in the buffers is
    // counted and doesn't slip out to the terminal afterwards.
    std::fflush(stdout);
    std::fflush(stderr);
    ::dup2(savedOut, 1);
    ::dup2(savedErr, 2);
    ::close(savedOut);
    ::close(savedErr);
    ::close(sink);
    // Checked after the real output is back, so a failure can be reported. A single byte is enough
    // to fail.
    EXPECT_EQ(std::filesystem::file_size(capture), 0u);
}

}  // namespace
}  // namespace kodarashi
