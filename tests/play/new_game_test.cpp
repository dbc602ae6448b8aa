// A new game: what it sets, what it leaves alone, and the log's exact text.
#include "play/new_game.h"
#include "game/log.h"

#include <gtest/gtest.h>

#include "fakes.h"
#include "play/countdown.h"
#include "play/keys.h"
#include "world/map_rows.h"

namespace kodarashi {
namespace {

using fakes::GameFixture;

// The entire log after a new game, so tests can compare for equality and notice any extra line.
const std::string kStory = std::string(kStoryLine1) + "\r\n" + std::string(kStoryLine2) + "\r\n";

TEST(InitGame, SetsTheGameUpAndSendsNoMediaCommand) {
    GameFixture f;
    GameState& s = f.game.State;
    // Set before the call, so that the last check can tell whether a new game leaves the tune
    // alone.
    s.CurrentTune = "lnbintro.mid";
    Init_Game(f.game);
    const FrmMainControls& c = f.game.Controls;
    EXPECT_TRUE(c.Visible);
    EXPECT_EQ(s.HasScroll, 0);
    EXPECT_EQ(c.LblEquip, "Equipment: Nothing");
    EXPECT_EQ(c.LblTime, "100");
    EXPECT_TRUE(c.Timer1Enabled);
    EXPECT_EQ(s.NewLine, "\r\n");
    EXPECT_EQ(s.PlayerX, 5);
    EXPECT_EQ(s.PlayerY, 5);
    EXPECT_EQ(s.Facing, Facing::Down);
    EXPECT_EQ(c.TxtText, kStory);
    EXPECT_EQ(c.TxtSelStart, 0u);  // shown from its top
    // Hints counts from 1 and kHintTexts from 0: Hints[1] holds kHintTexts[0] and Hints[10] holds
    // kHintTexts[9]. Slot 0 and slots 11 to 20 stay empty.
    for (std::size_t i = 1; i <= 10; ++i) EXPECT_EQ(s.Hints[i], kHintTexts[i - 1]);
    EXPECT_EQ(s.Hints[0], "");
    for (std::size_t i = 11; i <= 20; ++i) EXPECT_EQ(s.Hints[i], "");
    // The map's text fills rows 0 to 35; the rest of the array must stay empty.
    for (std::size_t r = 36; r <= 100; ++r) EXPECT_EQ(s.Map[r], "");
    int scrolls = 0;
    for (std::size_t r = 0; r < 36; ++r) {
        // An ASSERT, because the loop below indexes all 46 characters of the row.
        ASSERT_EQ(s.Map[r].size(), 46u);
        for (std::size_t i = 0; i < 46; ++i) {
            // The scroll is the one permitted difference from MapRows. It may lie only where the
            // original cell is '6', and the count after the loops makes sure there is exactly one.
            if (s.Map[r][i] == 'N') {
                ++scrolls;
                EXPECT_EQ(MapRows[r][i], '6');
            } else {
                EXPECT_EQ(s.Map[r][i], MapRows[r][i]);
            }
        }
    }
    EXPECT_EQ(scrolls, 1);
    EXPECT_TRUE(f.mci.commands.empty());
    EXPECT_EQ(s.CurrentTune, "lnbintro.mid");
}

TEST(InitGame, EnterMidGameStartsAfreshAndLeavesTheTimer2AndMusicAlone) {
    GameFixture f;
    Init_Game(f.game);
    // Switched off by hand, so that a new game turning it on again would show.
    f.game.Controls.Timer2Enabled = false;
    Form_KeyPress(f.game, '2');
    Form_KeyPress(f.game, 'T');
    // Thirty ticks change the caption to 70 without reaching a defeat, so no media command comes
    // from the countdown.
    for (int i = 0; i < 30; ++i) Timer1_Timer(f.game);
    // The scroll and its label are set directly, which spares the test a walk to wherever the
    // scroll was laid.
    f.game.State.HasScroll = -1;
    f.game.Controls.LblEquip = "Equipment: Scroll";
    Form_KeyPress(f.game, 13);
    EXPECT_EQ(f.game.Controls.TxtText, kStory);
    EXPECT_EQ(f.game.Controls.LblTime, "100");
    EXPECT_EQ(f.game.Controls.LblEquip, "Equipment: Nothing");
    EXPECT_EQ(f.game.State.HasScroll, 0);
    EXPECT_EQ(f.game.State.PlayerX, 5);
    EXPECT_EQ(f.game.State.PlayerY, 5);
    EXPECT_FALSE(f.game.Controls.Timer2Enabled);
    EXPECT_TRUE(f.mci.commands.empty());
}

TEST(AppendLog, AddsTheLineWithCarriageReturnLineFeedAndShowsTheEnd) {
    GameFixture f;
    Init_Game(f.game);
    AppendLog(f.game, "one");
    // An empty line still gets its own line ending, which is why two pairs stand together in the
    // expected text.
    AppendLog(f.game, "");
    AppendLog(f.game, "two words");
    EXPECT_EQ(f.game.Controls.TxtText, kStory + "one\r\n\r\ntwo words\r\n");
    // The caret goes to the end here, while a new game leaves it at 0 to show the story from its
    // top.
    EXPECT_EQ(f.game.Controls.TxtSelStart, f.game.Controls.TxtText.size());
}

}  // namespace
}  // namespace kodarashi
