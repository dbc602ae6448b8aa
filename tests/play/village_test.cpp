// The village: the Sensei's question, or the victory with its tunes and the countdown stopped.
#include "play/village.h"

#include <gtest/gtest.h>

#include "fakes.h"
#include "play/countdown.h"
#include "play/keys.h"
#include "play/new_game.h"

namespace kodarashi {
namespace {

using fakes::GameFixture;

// Both lines with their endings, as one victory adds them. Doubling the string gives the text of
// two victories in a row.
const std::string kWinLines =
    "You: Master I have found the Sacred Scroll!\r\nSensei: Good work! You are truly a worthy Samurai!\r\n";
// The order counts: the game's tune is stopped before the victory tune is played.
const std::vector<std::string> kWinCommands = {"Stop /opt/kodarashi\\uyworld.mid", "play /opt/kodarashi\\lnbintro.mid"};

// Walks from the start onto the village: right, then up.
void WalkToVillage(Game& game) {
    Form_KeyPress(game, '6');
    // The walk relies on the player being at the start: 5, 5 to 6, 5 and then to 6, 4. This key
    // lands on the village, so the visit has already run when the helper returns.
    Form_KeyPress(game, '8');
}

TEST(AtVillage, WithoutTheScrollTheSenseiAsksAndTheCountdownGoesOn) {
    GameFixture f;
    Init_Game(f.game);
    Timer1_Timer(f.game);
    WalkToVillage(f.game);
    EXPECT_TRUE(f.game.Controls.TxtText.ends_with(
        "Sensei: Have you found the scroll yet?\r\nYou: Not yet, this is a difficult task.\r\n"));
    EXPECT_TRUE(f.game.Controls.Timer1Enabled);
    EXPECT_TRUE(f.mci.commands.empty());
    // One tick before the visit and one after give 100 - 2 = 98, so the visit neither stopped nor
    // reset the countdown.
    Timer1_Timer(f.game);
    EXPECT_EQ(f.game.Controls.LblTime, "98");
}

TEST(AtVillage, WithTheScrollItIsAVictoryEveryTime) {
    GameFixture f;
    Init_Game(f.game);
    // Seven ticks bring the caption to 93, a value neither a new game nor a defeat would leave, so
    // the check below shows that the victory keeps the time.
    for (int i = 0; i < 7; ++i) Timer1_Timer(f.game);
    // -1 is the value for a carried scroll. It has to be set before the walk, since the visit
    // happens on its last step.
    f.game.State.HasScroll = -1;
    WalkToVillage(f.game);
    EXPECT_TRUE(f.game.Controls.TxtText.ends_with(kWinLines));
    EXPECT_EQ(f.mci.commands, kWinCommands);
    EXPECT_FALSE(f.game.Controls.Timer1Enabled);
    EXPECT_EQ(f.game.Controls.LblTime, "93");
    EXPECT_EQ(f.game.State.CurrentTune, "lnbintro.mid");
    // Two commands go out and the state keeps the later one, the play.
    EXPECT_EQ(f.game.State.MciCommand, kWinCommands[1]);
    EXPECT_EQ(f.game.State.MciResult, "4");
    Form_KeyPress(f.game, '4');  // blocked: still on the village, the whole victory again
    EXPECT_TRUE(f.game.Controls.TxtText.ends_with(kWinLines + kWinLines));
    EXPECT_EQ(f.mci.commands.size(), 4u);
    // Each victory sends the stop and play pair, so the third command is the stop once more.
    EXPECT_EQ(f.mci.commands[2], kWinCommands[0]);
}

TEST(AtVillage, AVictoryAfterADefeatKeepsTheLostCaption) {
    GameFixture f;
    Init_Game(f.game);
    // The defeat comes first, and the keys still work after it, so the walk can end in a victory.
    for (int i = 0; i < 101; ++i) Timer1_Timer(f.game);
    ASSERT_EQ(f.game.Controls.LblTime, "-1");
    f.game.State.HasScroll = -1;
    WalkToVillage(f.game);
    EXPECT_TRUE(f.game.Controls.TxtText.ends_with(kWinLines));
    EXPECT_EQ(f.game.Controls.LblTime, "-1");
    EXPECT_FALSE(f.game.Controls.Timer1Enabled);
    ASSERT_EQ(f.mci.commands.size(), 4u);
    // The first two commands belong to the defeat; skipping them leaves the pair sent by the
    // victory.
    EXPECT_EQ(std::vector<std::string>(f.mci.commands.begin() + 2, f.mci.commands.end()), kWinCommands);
}

TEST(AtVillage, ANewGameOnTheVillageAddsNoVillageLines) {
    GameFixture f;
    Init_Game(f.game);
    WalkToVillage(f.game);
    Form_KeyPress(f.game, 13);
    // The walk did put the Sensei's lines in the log. Finding none shows both that Enter replaced
    // the text and that no visit followed, though a new game was started from the village.
    EXPECT_EQ(f.game.Controls.TxtText.find("Sensei:"), std::string::npos);
}

}  // namespace
}  // namespace kodarashi
