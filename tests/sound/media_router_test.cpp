// The media router: what reaches the player, and the answer, for each state of the player's output.
#include "sound/media_router.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sound/midi_fixture.h"

namespace kodarashi {
namespace {

using fixture::PianoTune;
using fixture::ScratchDir;

class FakePlayer final : public TunePlayer {
public:
    void Play(const std::string& key, const std::vector<unsigned char>&) override { played.push_back(key); }
    void Stop(const std::vector<std::string>& keys) override { stopped.push_back(keys); }
    SoundOutput Output() const override { return output; }
    SoundOutput output = SoundOutput::kReady;
    std::vector<std::string> played;
    std::vector<std::vector<std::string>> stopped;
};

TEST(MediaRouterTest, EachOutputStateGivesItsAnswerAndReachesThePlayerOrNot) {
    ScratchDir dir;
    dir.Write("t.mid", PianoTune(1.0));
    const std::string tune = (dir.path() / "t.mid").string();
    const std::string play = "play " + dir.path().string() + "\\t.mid";
    const std::string missing = "play " + dir.path().string() + "\\absent.mid";
    const std::string stop = "stop " + dir.path().string() + "\\t.mid";
    struct Case {
        SoundOutput output;
        std::uint32_t playCode, missingCode;
        bool reachesPlayer;
    };
    // An absent output still gets the play, so it can try to open for it, yet the game is told
    // there is no sound; with none for good the file is never even looked for.
    for (const Case& c : {Case{SoundOutput::kReady, kMciOk, kMciFileNotFound, true},
                          Case{SoundOutput::kAbsent, kMciNoSoundOutput, kMciFileNotFound, true},
                          Case{SoundOutput::kNone, kMciNoSoundOutput, kMciNoSoundOutput, false}}) {
        SCOPED_TRACE(static_cast<int>(c.output));
        FakePlayer player;
        player.output = c.output;
        MediaRouter router(player, "/nowhere", {}, [] { return std::string("/cwd"); });
        EXPECT_EQ(router.SendString(play), c.playCode);
        EXPECT_EQ(router.SendString(missing), c.missingCode);
        EXPECT_EQ(router.SendString(stop), kMciOk);
        EXPECT_EQ(router.SendString("pause x"), kMciUnknownCommand);
        EXPECT_EQ(player.played, c.reachesPlayer ? std::vector<std::string>{tune} : std::vector<std::string>{});
        EXPECT_EQ(player.stopped.size(), c.reachesPlayer ? 1u : 0u);
    }
}

// The run without sound: the same codes as a machine without a soundfont, and nothing sounds.
TEST(MediaRouterTest, ASilentPlayerAnswersAsNoSoundOutput) {
    ScratchDir dir;
    dir.Write("t.mid", PianoTune(1.0));
    SilentPlayer silence;
    MediaRouter router(silence, dir.path().string());
    EXPECT_EQ(router.SendString("play " + dir.path().string() + "\\t.mid"), kMciNoSoundOutput);
    EXPECT_EQ(router.SendString("stop t.mid"), kMciOk);
    EXPECT_EQ(router.SendString("stop"), kMciUnknownCommand);
}

// The one null of --no-sound, the benchmarks, the tools and the tests: it once answered 4 to every
// text while the game's --no-sound answered 1, 0 or 4, so the benchmarks measured another null.
TEST(MediaRouterTest, TheSilentMciAnswersAsTheGameWithoutSoundDoes) {
    ScratchDir dir;
    dir.Write("t.mid", PianoTune(1.0));
    dir.Write("broken.mid", {'M', 'T', 'h', 'd'});
    const std::string at = dir.path().string() + "\\";
    struct Case {
        std::string text;
        std::uint32_t code;
    };
    const std::vector<Case> cases{
        {"play " + at + "t.mid", kMciNoSoundOutput},
        {"play " + at + "broken.mid", kMciNoSoundOutput},
        {"play " + at + "absent.mid", kMciNoSoundOutput},
        {"PLAY kungfu.mid", kMciNoSoundOutput},
        {"stop " + at + "t.mid", kMciOk},
        {"Stop kungfu.mid", kMciOk},
        {"stop", kMciUnknownCommand},
        {"", kMciUnknownCommand},
        {"pause kungfu.mid", kMciUnknownCommand},
    };
    SilentMci mci;
    SilentPlayer silence;
    MediaRouter noSound(silence, dir.path().string());
    for (const Case& c : cases) {
        EXPECT_EQ(mci.SendString(c.text), c.code) << c.text;
        EXPECT_EQ(noSound.SendString(c.text), c.code) << c.text;
    }
}

}  // namespace
}  // namespace kodarashi
