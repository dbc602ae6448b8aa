// The soundfont source on its own: which soundfont it finds, what it refuses and tries again, the
// cut it makes for a tune, and the names the cuts are loaded by.
#include "sound/soundfont_source.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "sound/fluid_mci.h"
#include "sound/midi_fixture.h"

namespace kodarashi {
namespace {

using fixture::BuildMidi;
using fixture::ScratchDir;

const std::string& GoodSoundfont() { return DefaultSoundfonts().front(); }

TuneNotes NotesOf(const std::vector<std::uint8_t>& tune) { return TunePresets(tune); }

class SoundfontSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        fl_ = LoadFluidApi(kFluidSynthLibrary);
        ASSERT_NE(fl_, nullptr);
        settings_ = fl_->new_fluid_settings();
        ASSERT_NE(settings_, nullptr);
    }
    void TearDown() override {
        if (settings_ != nullptr) fl_->delete_fluid_settings(settings_);
    }

    std::unique_ptr<SoundfontSource> Source(std::vector<std::string> soundfonts,
                                            std::vector<std::filesystem::path> shared = {}) {
        auto source = std::make_unique<SoundfontSource>(
            SoundfontSource::Options{std::move(soundfonts), std::move(shared), true, kMaxMidiFileBytes},
            [this] { return stopping_; }, [this] { ++nones_; });
        source->Use(*fl_, settings_);
        return source;
    }

    std::string Broken(const std::string& name) { return dir_.Write(name, {'R', 'I', 'F', 'F', 0, 0, 0, 0}).string(); }

    const FluidApi* fl_ = nullptr;
    fluid_settings_t* settings_ = nullptr;
    ScratchDir dir_;
    bool stopping_ = false;
    int nones_ = 0;
};

TEST_F(SoundfontSourceTest, FindsTheFirstSoundfontThatReadsAndKeepsIt) {
    std::filesystem::create_directory(dir_.path() / "folder.sf2");
    auto source = Source({(dir_.path() / "absent.sf2").string(), Broken("broken.sf2"),
                          (dir_.path() / "folder.sf2").string(), GoodSoundfont()});
    EXPECT_FALSE(source->Missing());
    EXPECT_TRUE(source->Prepare());
    EXPECT_FALSE(source->Missing());
    EXPECT_EQ(nones_, 0);
    stopping_ = true;
    EXPECT_TRUE(source->Prepare()) << "once found, nothing is looked at again";
}

TEST_F(SoundfontSourceTest, WithNoneThatReadsItSaysSoAtEachLook) {
    auto source = Source({(dir_.path() / "absent.sf2").string(), Broken("broken.sf2")});
    for (int look = 1; look <= 2; ++look) {
        EXPECT_FALSE(source->Prepare());
        EXPECT_TRUE(source->Missing());
        EXPECT_EQ(nones_, look);
    }
    EXPECT_EQ(source->NewTuneSynth(BuildMidi({{0, 480, 60, 100}})), nullptr);
    EXPECT_EQ(nones_, 3);
}

TEST_F(SoundfontSourceTest, AClosingGameLooksAtNoSoundfont) {
    auto source = Source({GoodSoundfont()});
    stopping_ = true;
    EXPECT_FALSE(source->Prepare());
    EXPECT_FALSE(source->Missing()) << "not a look that found none";
    EXPECT_EQ(nones_, 0);
    stopping_ = false;
    EXPECT_TRUE(source->Prepare());
}

// A refused soundfont is not read again while its size and time stay; one that changes is.
TEST_F(SoundfontSourceTest, ARefusedSoundfontIsLookedAtAgainOnlyOnceItHasChanged) {
    const std::filesystem::path font = dir_.path() / "font.sf2";
    const auto size = std::filesystem::file_size(GoodSoundfont());
    dir_.Write("font.sf2", std::vector<std::uint8_t>(size, 0));
    auto source = Source({font.string()});
    EXPECT_FALSE(source->Prepare());

    // Good now, under the same size and time: not read.
    struct stat refused {};
    ASSERT_EQ(::stat(font.c_str(), &refused), 0);
    std::filesystem::copy_file(GoodSoundfont(), font, std::filesystem::copy_options::overwrite_existing);
    const timespec times[2] = {refused.st_atim, refused.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, font.c_str(), times, 0), 0);
    EXPECT_FALSE(source->Prepare());
    EXPECT_EQ(nones_, 2);

    const timespec later[2] = {refused.st_atim, {refused.st_mtim.tv_sec + 1, refused.st_mtim.tv_nsec}};
    ASSERT_EQ(::utimensat(AT_FDCWD, font.c_str(), later, 0), 0);
    EXPECT_TRUE(source->Prepare());
}

// One spoilt after it was found (a package upgrade half-way) is refused at the next tune, and the
// next soundfont gives the tune its synthesizer.
TEST_F(SoundfontSourceTest, ASoundfontThatNoLongerLoadsGivesWayToTheNext) {
    const std::filesystem::path first = dir_.path() / "first.sf2";
    std::filesystem::copy_file(GoodSoundfont(), first);
    auto source = Source({first.string(), GoodSoundfont()});
    ASSERT_TRUE(source->Prepare());
    Broken("first.sf2");
    fluid_synth_t* synth = source->NewTuneSynth(BuildMidi({{0, 480, 60, 100}}));
    ASSERT_NE(synth, nullptr);
    fl_->delete_fluid_synth(synth);
    EXPECT_FALSE(source->Missing());
    EXPECT_EQ(nones_, 0);
}

TEST_F(SoundfontSourceTest, TheSharedCutServesEveryTuneWhoseNotesItHolds) {
    const std::vector<std::uint8_t> low = BuildMidi({{0, 480, 48, 90}}), high = BuildMidi({{0, 480, 72, 100}});
    const std::vector<std::uint8_t> other = BuildMidi({{0, 480, 60, 100}}, 5);
    const std::filesystem::path lowPath = dir_.Write("low.mid", low), highPath = dir_.Write("high.mid", high);
    dir_.Write("broken.mid", {'M', 'T', 'h', 'd'});
    auto source =
        Source({GoodSoundfont()}, {lowPath, highPath, dir_.path() / "broken.mid", dir_.path() / "absent.mid"});
    TuneNotes shared = NotesOf(low);
    for (auto& [preset, notes] : NotesOf(high)) shared[preset].merge(notes);
    ASSERT_NE(shared, NotesOf(low));

    EXPECT_EQ(source->CutFor(NotesOf(low)), shared);
    // The shared tunes are read once, at the first cut.
    std::filesystem::remove(highPath);
    EXPECT_EQ(source->CutFor(NotesOf(high)), shared);
    EXPECT_EQ(source->CutFor({}), shared) << "a tune of no notes";
    EXPECT_EQ(source->CutFor(NotesOf(other)), NotesOf(other)) << "a program the shared cut lacks";
    TuneNotes louder = NotesOf(low);
    louder.begin()->second = {{48, 91}};
    EXPECT_EQ(source->CutFor(louder), louder) << "a velocity the shared cut lacks";

    auto alone = Source({GoodSoundfont()});
    EXPECT_EQ(alone->CutFor(NotesOf(low)), NotesOf(low)) << "no shared tunes";
}

// The sample cache shares the samples of every load of one name: the name must stand for the
// cut's content, the same for the same cut of the same file, and another for anything else.
TEST(SoundfontCutNameTest, OneNameForEachCutOfEachFile) {
    const SoundfontFileIdentity file{1, 2, 3, 4}, changed{1, 2, 3, 5};
    const TuneNotes notes{{{0, 0}, {{60, 100}}}}, others{{{0, 0}, {{62, 100}}}};
    const std::string name = SoundfontCutName(file, notes);
    EXPECT_EQ(name.rfind("kodarashi-soundfont:", 0), 0u);
    EXPECT_EQ(SoundfontCutName(file, notes), name);
    EXPECT_EQ(SoundfontCutName(SoundfontFileIdentity{1, 2, 3, 4}, TuneNotes(notes)), name);
    const std::vector<std::string> names{name, SoundfontCutName(file, others), SoundfontCutName(file, std::nullopt),
                                         SoundfontCutName(changed, notes), SoundfontCutName(changed, std::nullopt)};
    for (std::size_t i = 0; i < names.size(); ++i) {
        for (std::size_t j = i + 1; j < names.size(); ++j) EXPECT_NE(names[i], names[j]) << i << " and " << j;
    }
    EXPECT_EQ(SoundfontCutName(file, std::nullopt), names[2]);
}

}  // namespace
}  // namespace kodarashi
