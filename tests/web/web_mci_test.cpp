// The web edition's media layer: the desktop's command texts and result codes, over tunes the page
// put in the module's file system.
#include "web/web_mci.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace kodarashi {
namespace {

namespace fs = std::filesystem;

// The recorder takes the page's place and keeps what the media layer hands it, while the fixture
// gives that layer two real folders to search. The tests send command texts, then compare the
// result codes and the recorded calls. Output always reports ready, so a no-sound answer can only
// come from the layer's own state. GoogleTest builds a new fixture for each test, so the
// recordings start empty.
class RecordingPlayer final : public TunePlayer {
public:
    void Play(const std::string& key, const std::vector<unsigned char>& bytes) override {
        played.push_back(key);
        sizes.push_back(bytes.size());
    }
    void Stop(const std::vector<std::string>& keys) override { stopped.push_back(keys); }
    SoundOutput Output() const override { return SoundOutput::kReady; }
    std::vector<std::string> played;
    std::vector<std::size_t> sizes;
    std::vector<std::vector<std::string>> stopped;
};

// The smallest well-formed tune: a header and one empty track.
std::vector<unsigned char> Tune() {
    return {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 'M', 'T', 'r', 'k', 0, 0, 0, 4, 0, 0xff, 0x2f, 0};
}

class WebMciTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::remove_all(root_);
        fs::create_directories(root_ + "/game");
        // This folder stays empty, so a bare tune name can be found only in the game folder, the
        // second place searched.
        fs::create_directories(root_ + "/cwd");
        Write(root_ + "/game/uyworld.mid", Tune());
        Write(root_ + "/game/kungfu.mid", Tune());
        Write(root_ + "/game/broken.mid", {'M', 'T', 'h', 'd', 0, 0});
    }
    void TearDown() override { fs::remove_all(root_); }
    static void Write(const std::string& path, const std::vector<unsigned char>& bytes) {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // Members are built in the order they are declared: mci_ takes both root_ and player_, so it
    // has to stay last. It is built before SetUp makes the folders.
    const std::string root_ = (fs::temp_directory_path() / "web_mci_test").string();
    RecordingPlayer player_;
    WebMci mci_{player_, root_ + "/cwd", root_ + "/game"};
};

TEST_F(WebMciTest, ResultCodesAreTheDesktopLayers) {
    struct Case {
        std::string text;
        std::uint32_t code;
    };
    const std::string dir = root_ + "/game";
    const Case cases[] = {
        {"play " + dir + "\\uyworld.mid", kMciOk},
        {"PLAY " + dir + "\\uyworld.mid", kMciOk},
        {"play kungfu.mid", kMciOk},  // a bare name: the current folder, then the program's
        {"play " + dir + "\\haruumi1.mid", kMciFileNotFound},
        {"play " + dir + "\\broken.mid", kMciNotMidi},
        {"play " + root_, kMciNotMidi},  // a folder
        {"stop " + dir + "\\haruumi1.mid", kMciOk},
        {"Stop " + dir + "\\uyworld.mid", kMciOk},
        {"pause " + dir + "\\uyworld.mid", kMciUnknownCommand},
        {"play", kMciUnknownCommand},
        {"", kMciUnknownCommand},
    };
    // The cases run in order on one layer. Stopping a missing tune is still kMciOk, though playing
    // it is kMciFileNotFound, and command words match in either case.
    for (const Case& c : cases) EXPECT_EQ(mci_.SendString(c.text), c.code) << c.text;
}

TEST_F(WebMciTest, PlayHandsThePageTheResolvedTuneAndStopEveryPlaceItMayBe) {
    mci_.SendString("play kungfu.mid");
    mci_.SendString("stop kungfu.mid");
    mci_.SendString("play " + root_ + "/game\\uyworld.mid");
    // The keys are full paths with forward slashes, although the second command had a backslash
    // before the file name.
    ASSERT_EQ(player_.played, (std::vector<std::string>{root_ + "/game/kungfu.mid", root_ + "/game/uyworld.mid"}));
    EXPECT_EQ(player_.sizes[0], Tune().size());
    ASSERT_EQ(player_.stopped.size(), 1u);
    // One stop makes one call that lists both candidates in search order, even though the current
    // folder has no such file.
    EXPECT_EQ(player_.stopped[0], (std::vector<std::string>{root_ + "/cwd/kungfu.mid", root_ + "/game/kungfu.mid"}));
}

TEST_F(WebMciTest, NoFileNoPlayAndNothingSentForABrokenOne) {
    mci_.SendString("play " + root_ + "/game\\haruumi1.mid");
    mci_.SendString("play " + root_ + "/game\\broken.mid");
    mci_.SendString("bogus");
    // Both plays fail before the player is called: one tune does not exist, the other is cut off
    // after six bytes.
    EXPECT_TRUE(player_.played.empty());
    EXPECT_TRUE(player_.stopped.empty());
}

TEST_F(WebMciTest, OnceThePageHasNoSoundEveryPlayAnswersSoAndNothingReachesIt) {
    mci_.SetNoSound();
    EXPECT_EQ(mci_.SendString("play kungfu.mid"), kMciNoSoundOutput);
    EXPECT_EQ(mci_.SendString("stop kungfu.mid"), kMciOk);
    // The tune is missing, yet the answer is about sound: without output, that result comes ahead
    // of the file's own. An unknown command is still reported as unknown.
    EXPECT_EQ(mci_.SendString("play " + root_ + "/game\\haruumi1.mid"), kMciNoSoundOutput);
    EXPECT_EQ(mci_.SendString("pause x"), kMciUnknownCommand);
    EXPECT_TRUE(player_.played.empty());
    EXPECT_TRUE(player_.stopped.empty());
}

}  // namespace
}  // namespace kodarashi
