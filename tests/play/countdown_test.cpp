// The countdown: one second a tick, and the defeat on the tick that passes zero.
#include "play/countdown.h"

#include <gtest/gtest.h>

#include "fakes.h"
#include "play/keys.h"
#include "play/new_game.h"

namespace kodarashi {
namespace {

using fakes::GameFixture;

// Each line ends in carriage return and line feed as it stands in the log, so ends_with can match
// the tail exactly.
const std::string kLoseLines = "You: Oh no! I am too late! I have failed.\r\nYou: My only hope is through Seppuku!\r\n";
// Compared whole and in order: the running tune is stopped before the defeat tune is played.
const std::vector<std::string> kLoseCommands = {"Stop /opt/kodarashi\\uyworld.mid",
                                                "play /opt/kodarashi\\haruumi1.mid"};

// The caption starts at 100, so it reads 100 minus the ticks. Reaching "0" is not yet the defeat:
// the timer still runs, the log is unchanged and no media command has gone out.
TEST(Timer1Timer, CountsDownToZeroWithoutLosing) {
    GameFixture f;
    Init_Game(f.game);
    const std::string story = f.game.Controls.TxtText;
    const std::pair<int, std::string> checkpoints[] = {{1, "99"}, {99, "1"}, {100, "0"}};
    int ticks = 0;
    for (const auto& [after, caption] : checkpoints) {
        // The tick count carries over between checkpoints: 1 tick, then 98 more, then 1 more.
        while (ticks < after) {
            Timer1_Timer(f.game);
            ++ticks;
        }
        EXPECT_EQ(f.game.Controls.LblTime, caption);
    }
    EXPECT_TRUE(f.game.Controls.Timer1Enabled);
    EXPECT_EQ(f.game.Controls.TxtText, story);
    EXPECT_TRUE(f.mci.commands.empty());
}

TEST(Timer1Timer, TheHundredAndFirstTickLoses) {
    GameFixture f;
    Init_Game(f.game);
    // 100 - 101 = -1, the first caption below zero.
    for (int i = 0; i < 101; ++i) Timer1_Timer(f.game);
    EXPECT_EQ(f.game.Controls.LblTime, "-1");
    EXPECT_FALSE(f.game.Controls.Timer1Enabled);
    EXPECT_EQ(f.mci.commands, kLoseCommands);
    EXPECT_EQ(f.game.State.CurrentTune, "haruumi1.mid");
    EXPECT_TRUE(f.game.Controls.TxtText.ends_with(kLoseLines));
    // The defeat leaves the caret at the end of the log, so its lines are in sight.
    EXPECT_EQ(f.game.Controls.TxtSelStart, f.game.Controls.TxtText.size());
}

TEST(Timer1Timer, EnterAtZeroAndAfterADefeatRestartsFromAHundredSilently) {
    GameFixture f;
    Init_Game(f.game);
    for (int i = 0; i < 100; ++i) Timer1_Timer(f.game);
    // 13 is Enter. It is pressed while the caption is "0" and the timer still runs, the last
    // moment before a defeat.
    Form_KeyPress(f.game, 13);
    EXPECT_EQ(f.game.Controls.LblTime, "100");
    Timer1_Timer(f.game);
    EXPECT_EQ(f.game.Controls.LblTime, "99");
    // One tick has already been spent since Enter, so 100 more bring 99 down to -1.
    for (int i = 0; i < 100; ++i) Timer1_Timer(f.game);
    ASSERT_EQ(f.mci.commands, kLoseCommands);
    Form_KeyPress(f.game, 13);
    EXPECT_TRUE(f.game.Controls.Timer1Enabled);
    EXPECT_EQ(f.mci.commands.size(), 2u);  // a new game sends nothing
    // The tune of the defeat stays the current one, as a new game does not touch the music.
    EXPECT_EQ(f.game.State.CurrentTune, "haruumi1.mid");
    // A second defeat in the same run sends the same pair again.
    for (int i = 0; i < 101; ++i) Timer1_Timer(f.game);
    EXPECT_EQ(f.mci.commands,
              (std::vector<std::string>{kLoseCommands[0], kLoseCommands[1], kLoseCommands[0], kLoseCommands[1]}));
    EXPECT_TRUE(f.game.Controls.TxtText.ends_with(kLoseLines));
    // First and last match coincide, so the lines stand in the log once: the new game has replaced
    // the text holding those of the first defeat.
    EXPECT_EQ(f.game.Controls.TxtText.find(kLoseLines), f.game.Controls.TxtText.rfind(kLoseLines));
}

}  // namespace
}  // namespace kodarashi
