// The message log's text and caret, and what a replaced log keeps.
#include "game/log.h"

#include <gtest/gtest.h>

#include "fakes.h"

namespace kodarashi {
namespace {

using fakes::GameFixture;

TEST(MessageLog, AppendingAddsTheLineBreakAndShowsTheEnd) {
    GameFixture f;
    f.game.State.NewLine = "\r\n";
    SetLogText(f.game, "a\r\n");
    AppendLog(f.game, "b");
    EXPECT_EQ(f.game.Controls.TxtText, "a\r\nb\r\n");
    EXPECT_EQ(f.game.Controls.TxtSelStart, f.game.Controls.TxtText.size());
    AddToLogText(f.game, "c\r\n");
    EXPECT_EQ(f.game.Controls.TxtSelStart, 0u);
}

// Guards against a new game keeping the whole buffer of the long log before it.
TEST(MessageLog, ANewTextGivesBackTheBufferOfALongLog) {
    GameFixture f;
    f.game.State.NewLine = "\r\n";
    for (int i = 0; i < 100000; ++i) AppendLog(f.game, "Nobody is there to talk to.");
    ASSERT_GT(f.game.Controls.TxtText.capacity(), 2'000'000u);
    SetLogText(f.game, "");
    SetLogText(f.game, "Your Sensei has become ill.\r\n");
    EXPECT_EQ(f.game.Controls.TxtText, "Your Sensei has become ill.\r\n");
    EXPECT_LT(f.game.Controls.TxtText.capacity(), 100'000u);
}

}  // namespace
}  // namespace kodarashi
