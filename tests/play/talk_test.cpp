// Talking: who answers from the cell north of the player, and with which hint.
#include "play/talk.h"

#include <gtest/gtest.h>

#include "fakes.h"
#include "play/keys.h"
#include "play/new_game.h"

namespace kodarashi {
namespace {

using fakes::GameFixture;

// Rows and columns count from 1, as on the map; the test subtracts 1 to get PlayerY and PlayerX.
struct TalkCase {
    int row, column;          // the player's cell
    std::string_view prefix;  // empty: nobody there
};

TEST(TalkToOthers, AnswersFromTheCellNorthOfThePlayer) {
    const TalkCase cases[] = {
        {23, 6, "Haji:"},  {28, 32, "Mail-Man Dan:"},   {17, 40, "Nezumi:"},           {12, 29, "Shinji:"},
        {5, 25, "Cocoa:"}, {23, 11, "The Sign Reads:"}, {22, 7, ""} /* beside Haji */, {24, 6, ""} /* two below */,
        {7, 6, ""},  // grass
    };
    for (const auto& c : cases) {
        GameFixture f;
        Init_Game(f.game);
        // The player is placed directly, without walking. Haji's row 23, column 6 becomes PlayerY
        // 22 and PlayerX 5, the same spot the tests below use.
        f.game.State.PlayerY = static_cast<std::int16_t>(c.row - 1);
        f.game.State.PlayerX = static_cast<std::int16_t>(c.column - 1);
        const std::string before = f.game.Controls.TxtText;
        // The counters are cleared after the setup, so that they hold only what the talk itself
        // does.
        f.random.reseeds = 0;
        f.random.draws = 0;
        // The ten hints share the range from 0 to 1 in tenths: 0.35 falls in the fourth tenth, so
        // the answer is kHintTexts[3].
        f.random.values = {0.35};  // hint 4
        Talk_To_Others(f.game);
        // The log only grows when talking, so whatever follows the old length is what this talk
        // added.
        std::string added = f.game.Controls.TxtText.substr(before.size());
        if (c.prefix.empty()) {
            EXPECT_EQ(added, "Nobody is there to speak! to\r\n") << c.row << "," << c.column;
            // With nobody there no hint is needed and no number is drawn, although the generator
            // is still reseeded.
            EXPECT_EQ(f.random.draws, 0);
        } else {
            EXPECT_EQ(added, "You: Konnichiwa! Do you know where I can find the Sacred Scroll?\r\n" +
                                 std::string(c.prefix) + " " + std::string(kHintTexts[3]) + "\r\n");
            EXPECT_EQ(f.random.draws, 1);
        }
        EXPECT_EQ(f.random.reseeds, 1);  // reseeded whether or not anybody answers
        EXPECT_EQ(f.game.Controls.TxtSelStart, f.game.Controls.TxtText.size());
    }
}

TEST(TalkToOthers, EachDrawNamesOneOfTheTenHintsAndFacingDoesNotMatter) {
    GameFixture f;
    Init_Game(f.game);
    f.game.State.PlayerY = 22;
    f.game.State.PlayerX = 5;
    for (int i = 1; i <= 10; ++i) {
        // 1 + i % 4 runs through 2, 3, 4, 1, so all four facings are tried while the answer keeps
        // coming from the north.
        f.game.State.Facing = static_cast<Facing>(1 + i % 4);
        // Each draw is the lowest of its tenth, 0.0 for the first hint and 0.1 for the second,
        // except the last: 0.9 + 0.0999999 tests the top of the range just below 1.
        f.random.values = {(i - 1) / 10.0 + (i == 10 ? 0.0999999 : 0.0)};
        Talk_To_Others(f.game);
        EXPECT_TRUE(f.game.Controls.TxtText.ends_with(
            "Haji: " + std::string(kHintTexts[static_cast<std::size_t>(i - 1)]) + "\r\n"))
            << i;
    }
}

TEST(TalkToOthers, ADrawOutsideTheUnitRangeCannotReachPastTheHints) {
    GameFixture f;
    Init_Game(f.game);
    f.game.State.PlayerY = 22;
    f.game.State.PlayerX = 5;
    // 1.0 is the first value past the range, and the others lie well above or below it. Which hint
    // comes out is left open; the talk only has to finish its line.
    for (const double bad : {1.0, 1.7, -0.3, 1e9}) {
        f.random.values = {bad};
        Talk_To_Others(f.game);
        EXPECT_TRUE(f.game.Controls.TxtText.ends_with("\r\n"));
    }
}

TEST(TalkToOthers, TheTalkKeyIsUpperOrLowerCaseT) {
    for (const char key : {'T', 't'}) {
        GameFixture f;
        Init_Game(f.game);
        const auto size = f.game.Controls.TxtText.size();
        // The key is pressed on the start cell, where the cell to the north is forest, so the
        // reply is the one for nobody there.
        Form_KeyPress(f.game, key);
        EXPECT_EQ(f.game.Controls.TxtText.substr(size), "Nobody is there to speak! to\r\n");
    }
}

}  // namespace
}  // namespace kodarashi
